// The texts of Korimba's windows, as UTF-8. Half-width katakana stay
// half-width.
#pragma once

#include <QString>

#include "version.h"

namespace korimba::ui::text {

// Main dialog
inline constexpr char kMainCaption[] = "Korimba";
inline constexpr char kCurrentFolder[] = "現在のフォルダ：";
inline constexpr char kBrowse[] = "参照";
inline constexpr char kFileListLabel[] = "ファイルの一覧：";
inline constexpr char kAddedNameLabel[] = "付加ファイル名：";
inline constexpr char kDigitsLabel[] = "桁数：";
inline constexpr char kSortDirection[] = "ソート方向";
inline constexpr char kAscending[] = "昇順";
inline constexpr char kDescending[] = "降順";
inline constexpr char kExecute[] = "実行";
inline constexpr char kExit[] = "終了";
inline constexpr char kSelectAll[] = "全選択";
inline constexpr char kDeselectAll[] = "全解除";

// The identical-name stop (string 1000)
inline constexpr char kSameName[] = "同一ファイル名には変更できません。\n処理を中断します。";

// Moves that failed during a run
inline constexpr char kMovesFailed[] = "次のファイルの名前を変更できませんでした。";
inline constexpr char kMovesFailedMore[] = "ほか %1 件";
inline constexpr char kReasonExists[] = "同じ名前のファイルが既にあります";
inline constexpr char kReasonDenied[] = "アクセスが拒否されました";
inline constexpr char kReasonTooLong[] = "名前が長すぎます";
inline constexpr char kReasonReadOnly[] = "読み取り専用のファイルシステムです";
inline constexpr char kReasonNoSpace[] = "空き容量がありません";
inline constexpr char kReasonMissing[] = "ファイルまたはフォルダがありません";
inline constexpr char kReasonNotAnswering[] =
    "フォルダが応答しません（取り外されたか、接続が切れました）";
inline constexpr char kReasonBusy[] = "使用中です";
inline constexpr char kReasonIsFolder[] = "フォルダです";
inline constexpr char kReasonInvalidName[] = "この名前は使えません";
inline constexpr char kReasonTooMany[] = "開いているファイルが多すぎます";

// An added name that would take files out of their folder
inline constexpr char kAddedNameRefused[] =
    "付加ファイル名に「/」は使えません。\n処理を中断します。";

// A folder from the command line that cannot be the working folder; %1 is
// the folder, %2 the reason
inline constexpr char kStartNotAFolder[] = "「%1」はフォルダではありません。";
inline constexpr char kStartMissing[] = "「%1」が見つかりません。";
inline constexpr char kStartUnusable[] = "「%1」を開けません（%2）。";
inline constexpr char kStartSavedFolder[] = "前回のフォルダを開きます。";

// The working folder no longer the one the list was made from
inline constexpr char kFolderChanged[] =
    "フォルダが一覧の作成後に変更されました。\n"
    "一覧を作り直しました。ファイル名は変更していません。";

// The folder browser
inline constexpr char kBrowseTitle[] = "フォルダを選択してください";

// The window menu and the About box (template 100, string 101)
inline constexpr char kMenuClose[] = "閉じる";
inline constexpr char kMenuUndo[] = "元に戻す";

// Undo of the folder's last run
inline constexpr char kUndoIncomplete[] = "次のファイルは元に戻せませんでした。";
inline constexpr char kUndoUnreadable[] = "元に戻すための記録を読めませんでした。";
inline constexpr char kUndoAsk[] = "%1 の実行で名前を変えた %2 個のファイルを元に戻しますか？";
inline constexpr char kUndoNotTheFolder[] =
    "このフォルダは、その実行で名前を変えたフォルダではありません（移動または置き換えられました）。"
    "\n"
    "何も変更していません。";
inline constexpr char kUndoRecordCut[] = "記録にあるのは %2 件の移動のうち %1 件だけです。";
inline constexpr char kReasonNotTheFile[] = "その実行で名前を変えたファイルではありません";
inline constexpr char kRunNotRecorded[] = "この実行は元に戻すための記録を残せませんでした：%1";
inline constexpr char kWaitForOtherRun[] =
    "このフォルダでは別の実行または元に戻す処理が行われています。\n"
    "終わるまで待ちますか？（「いいえ」で中止します）";
inline constexpr char kFolderChangedWhileWaiting[] =
    "待っている間にフォルダが変更されました。\n"
    "一覧を作り直しました。ファイル名は変更していません。";
inline constexpr char kRunUnrecordedAsk[] =
    "この実行は元に戻すための記録を残せません：%1\n"
    "元に戻せないまま、ファイル名を変更しますか？";
inline constexpr char kRunFolderLost[] =
    "フォルダが応答しなくなったため、処理を中止しました。%1 件のファイル名を変更しました。";
inline constexpr char kUndoFolderLost[] =
    "フォルダが応答しなくなったため、元に戻す処理を中止しました。"
    "%1 件のファイルを元の名前に戻しました。\n"
    "フォルダが再び使えるようになったら、もう一度「元に戻す」で残りを戻せます。";
inline constexpr char kUndoBothNames[] =
    "移動の途中で中断されたため、同じファイルに二つの名前が付いている可能性があります";
inline constexpr char kRunCanBeUndone[] = "ウィンドウメニューの「元に戻す」で元の名前に戻せます。";
inline constexpr char kReasonGone[] = "ファイルがありません";
inline constexpr char kReasonOldNameTaken[] = "元の名前のファイルが既にあります";
inline constexpr char kMenuAbout[] = "Korimba のﾊﾞｰｼﾞｮﾝ情報(&A)...";
inline constexpr char kAboutCaption[] = "Korimbaのﾊﾞｰｼﾞｮﾝ情報";
inline constexpr char kVersion[] = "Korimba Version " KORIMBA_VERSION;
inline constexpr char kCredit1[] = "連番リネーム";
inline constexpr char kCredit2[] = "(C) Korimba 開発者";

// Long work: the progress window and what follows a cancel
inline constexpr char kProgressRenaming[] = "ファイル名を変更しています…";
inline constexpr char kProgressUndoing[] = "元の名前に戻しています…";
inline constexpr char kProgressListing[] = "ファイルの一覧を読み込んでいます…";
inline constexpr char kProgressWaiting[] = "別の処理が終わるのを待っています…";
inline constexpr char kProgressStopping[] = "中止しています…";
inline constexpr char kProgressOf[] = "%1 / %2 件";
inline constexpr char kProgressRead[] = "%1 件";
inline constexpr char kCancel[] = "中止";
inline constexpr char kRunCancelled[] = "処理を中止しました。%1 件のファイル名を変更しました。";
inline constexpr char kRunCancelledNothing[] = "処理を中止しました。ファイル名は変更していません。";
inline constexpr char kUndoCancelled[] =
    "元に戻す処理を中止しました。%1 件のファイルを元の名前に戻しました。\n"
    "残りのファイルは、もう一度「元に戻す」で戻せます。";
inline constexpr char kListingCancelled[] =
    "ファイルの一覧の読み込みを中止しました。\n一覧には何も表示していません。";
inline constexpr char kCloseDuringWork[] = "処理中です。中止して終了しますか？";

inline QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace korimba::ui::text
