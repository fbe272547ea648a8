// The texts of Korimba's windows, as UTF-8. Half-width katakana stay
// half-width.
//
// Japanese is the language the texts are written in; every other language
// is a translation (ui/translations/korimba_<language>.ts, see the README).
// A text is marked for lupdate where it is defined here, with
// QT_TRANSLATE_NOOP("korimba", ...), or QT_TRANSLATE_N_NOOP where a count
// is put in as %Ln; Q() and N() show it in the window's language.
//
// A text shown in a message box carries its own line breaks, placed where a
// reader of its language expects them: no line is wider than a box shows
// without breaking it (about 25 full-width characters; see
// ui/box_text.h), or Qt breaks it between any two kana.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "version.h"

namespace korimba::ui::text {

// The lupdate context of every text below.
inline constexpr char kContext[] = "korimba";

// Main dialog
inline constexpr char kMainCaption[] = "Korimba";
inline constexpr char kCurrentFolder[] = QT_TRANSLATE_NOOP("korimba", "現在のフォルダ：");
inline constexpr char kBrowse[] = QT_TRANSLATE_NOOP("korimba", "参照");
inline constexpr char kFileListLabel[] = QT_TRANSLATE_NOOP("korimba", "ファイルの一覧：");
inline constexpr char kAddedNameLabel[] = QT_TRANSLATE_NOOP("korimba", "付加ファイル名：");
inline constexpr char kDigitsLabel[] = QT_TRANSLATE_NOOP("korimba", "桁数：");
inline constexpr char kSortDirection[] = QT_TRANSLATE_NOOP("korimba", "ソート方向");
inline constexpr char kAscending[] = QT_TRANSLATE_NOOP("korimba", "昇順");
inline constexpr char kDescending[] = QT_TRANSLATE_NOOP("korimba", "降順");
inline constexpr char kExecute[] = QT_TRANSLATE_NOOP("korimba", "実行");
inline constexpr char kExit[] = QT_TRANSLATE_NOOP("korimba", "終了");
inline constexpr char kSelectAll[] = QT_TRANSLATE_NOOP("korimba", "全選択");
inline constexpr char kDeselectAll[] = QT_TRANSLATE_NOOP("korimba", "全解除");
// The tooltips of the controls above whose words a translation may shorten
// to fit the fixed layout: the full words.
inline constexpr char kBrowseTip[] = QT_TRANSLATE_NOOP("korimba", "フォルダを選択します");
inline constexpr char kAscendingTip[] =
    QT_TRANSLATE_NOOP("korimba", "小さい順、古い順、名前の順に並べます");
inline constexpr char kDescendingTip[] =
    QT_TRANSLATE_NOOP("korimba", "大きい順、新しい順、名前の逆順に並べます");
inline constexpr char kSelectAllTip[] =
    QT_TRANSLATE_NOOP("korimba", "すべてのファイルを選択します");
inline constexpr char kDeselectAllTip[] = QT_TRANSLATE_NOOP("korimba", "選択をすべて解除します");

// The identical-name stop (string 1000)
inline constexpr char kSameName[] =
    QT_TRANSLATE_NOOP("korimba", "同一ファイル名には変更できません。\n処理を中断します。");

// Moves that failed during a run
inline constexpr char kMovesFailed[] =
    QT_TRANSLATE_NOOP("korimba", "次のファイルの名前を変更できませんでした。");
inline constexpr char kMovesFailedMore[] = QT_TRANSLATE_N_NOOP("korimba", "ほか %Ln 件");
// After the list: what the run renamed besides.
inline constexpr char kMovesFailedOthersRenamed[] =
    QT_TRANSLATE_N_NOOP("korimba", "ほかのファイル %Ln 件の名前は変更しました。");
inline constexpr char kMovesFailedNoneRenamed[] =
    QT_TRANSLATE_NOOP("korimba", "名前を変更したファイルはありません。");
inline constexpr char kReasonExists[] =
    QT_TRANSLATE_NOOP("korimba", "同じ名前のファイルが既にあります");
inline constexpr char kReasonFolderExists[] =
    QT_TRANSLATE_NOOP("korimba", "同じ名前のフォルダが既にあります");
inline constexpr char kReasonDenied[] = QT_TRANSLATE_NOOP("korimba", "アクセスが拒否されました");
inline constexpr char kReasonTooLong[] = QT_TRANSLATE_NOOP("korimba", "名前が長すぎます");
inline constexpr char kReasonReadOnly[] =
    QT_TRANSLATE_NOOP("korimba", "読み取り専用のファイルシステムです");
inline constexpr char kReasonNoSpace[] = QT_TRANSLATE_NOOP("korimba", "空き容量がありません");
inline constexpr char kReasonMissing[] =
    QT_TRANSLATE_NOOP("korimba", "ファイルまたはフォルダがありません");
inline constexpr char kReasonNotAnswering[] =
    QT_TRANSLATE_NOOP("korimba", "フォルダが応答しません（取り外されたか、接続が切れました）");
inline constexpr char kReasonBusy[] = QT_TRANSLATE_NOOP("korimba", "使用中です");
inline constexpr char kReasonIsFolder[] = QT_TRANSLATE_NOOP("korimba", "フォルダです");
inline constexpr char kReasonInvalidName[] = QT_TRANSLATE_NOOP("korimba", "この名前は使えません");
inline constexpr char kReasonTooMany[] =
    QT_TRANSLATE_NOOP("korimba", "開いているファイルが多すぎます");
// a member of a group that did not move because another member could not
inline constexpr char kReasonGroupHeldBack[] =
    QT_TRANSLATE_NOOP("korimba", "関連ファイルが移動できないため、移動しませんでした");
// Before a run: a file that a renumbering cut off had left under a
// temporary name (%1) was given the name %2 (its new or its old one)
inline constexpr char kParkedFilePlaced[] =
    QT_TRANSLATE_NOOP("korimba",
                      "番号の振り直しが途中で中断されたため、\n"
                      "一時的な名前「%1」のままだったファイルを\n"
                      "「%2」にしました。");
// Before a run: the same file stays under its temporary name (%1), its
// names taken (%2: its name before the renumbering)
inline constexpr char kParkedFileLeft[] =
    QT_TRANSLATE_NOOP("korimba",
                      "番号の振り直しが途中で中断されたため、\n"
                      "一時的な名前「%1」のファイルが残っています。\n"
                      "元の名前「%2」も\n"
                      "新しい名前も使われているため、そのままにしました。\n"
                      "元に戻すか、好きな名前を付けてください。");
// After a listing: files under Korimba's temporary name, which the list
// does not show (%1: their names, a line each)
inline constexpr char kParkedFilesListed[] =
    QT_TRANSLATE_NOOP("korimba",
                      "次のファイルは、中断された番号の振り直しで\n"
                      "一時的な名前になったファイルです。\n"
                      "一覧には表示しません。好きな名前を付けてください。\n\n"
                      "%1");
// one of the two names a move cut off half way left on one file
inline constexpr char kReasonUnderTwoNames[] =
    QT_TRANSLATE_NOOP("korimba", "中断された変更で、二つの名前が残ったファイルです");
// Before a run: a move cut off half way left one file under two names (%1,
// %2), which the run passes over
inline constexpr char kInterruptedMoveLeft[] =
    QT_TRANSLATE_NOOP("korimba",
                      "以前の名前の変更が途中で中断されたため、\n"
                      "「%1」と\n"
                      "「%2」は、\n"
                      "同じファイルの二つの名前かもしれません。\n"
                      "どちらの名前も変更しません。\n"
                      "元に戻すか、確認してから片方を削除してください。");
// a member of a group that moved and could not be moved back (%1 is why)
inline constexpr char kReasonNotMovedBack[] =
    QT_TRANSLATE_NOOP("korimba", "元の名前に戻せませんでした（%1）");

// An added name that would take files out of their folder
inline constexpr char kAddedNameRefused[] =
    QT_TRANSLATE_NOOP("korimba", "付加ファイル名に「/」は使えません。\n処理を中断します。");
// An added name holding a newline or a NUL character (pasted in)
inline constexpr char kAddedNameRefusedLineBreak[] = QT_TRANSLATE_NOOP(
    "korimba", "付加ファイル名に改行や NUL 文字は使えません。\n処理を中断します。");

// A folder from the command line that cannot be the working folder; %1 is
// the folder, %2 the reason
inline constexpr char kStartNotAFolder[] =
    QT_TRANSLATE_NOOP("korimba", "「%1」は\nフォルダではありません。");
inline constexpr char kStartMissing[] = QT_TRANSLATE_NOOP("korimba", "「%1」が\n見つかりません。");
inline constexpr char kStartUnusable[] =
    QT_TRANSLATE_NOOP("korimba", "「%1」を\n開けません（%2）。");
inline constexpr char kStartSavedFolder[] =
    QT_TRANSLATE_NOOP("korimba", "前回のフォルダを開きます。");

// The working folder no longer the one the list was made from
inline constexpr char kFolderChanged[] =
    QT_TRANSLATE_NOOP("korimba",
                      "フォルダが一覧の作成後に変更されました。\n"
                      "一覧を作り直しました。\n"
                      "ファイル名は変更していません。");

// The folder browser
inline constexpr char kBrowseTitle[] = QT_TRANSLATE_NOOP("korimba", "フォルダを選択してください");

// The window menu and the About box (template 100, string 101)
inline constexpr char kMenuClose[] = QT_TRANSLATE_NOOP("korimba", "閉じる");
inline constexpr char kMenuUndo[] = QT_TRANSLATE_NOOP("korimba", "元に戻す");

// The list's further orders: the menu of the column headers, and a row's
// tooltip while the list is in capture-time order (%1 is the time)
inline constexpr char kMenuOrderTaken[] = QT_TRANSLATE_NOOP("korimba", "撮影日時");
inline constexpr char kMenuOrderNatural[] = QT_TRANSLATE_NOOP("korimba", "自然順");
inline constexpr char kMenuOrderModified[] = QT_TRANSLATE_NOOP("korimba", "更新日時");
inline constexpr char kTakenTip[] = QT_TRANSLATE_NOOP("korimba", "撮影日時：%1");
inline constexpr char kNoTakenTip[] = QT_TRANSLATE_NOOP("korimba", "撮影日時の記録がありません");
// a file whose capture time could not be read: its reading overran its time
// or failed, so it counts as undated
inline constexpr char kTakenCouldNotBeReadTip[] = QT_TRANSLATE_NOOP(
    "korimba", "撮影日時を読み取れませんでした\n（読み取りが時間内に終わらないか、失敗しました）");
// the Exif helper cannot be run (%1 is why): the capture-time order is not taken
inline constexpr char kTakenUnreadable[] =
    QT_TRANSLATE_NOOP("korimba", "撮影日時を読み取れません（%1）。\n一覧の順序は変えていません。");

// the window menu's switch: a photo's companion files (sidecars, the JPEG
// beside a raw, a Live Photo's movie, AppleDouble twins) keep its number
inline constexpr char kMenuCompanions[] =
    QT_TRANSLATE_NOOP("korimba", "関連ファイルも同じ番号にする");
// Under a count of files renamed or moved back: how many of them were
// groups (a photo with its companion files, one number)
inline constexpr char kGroupsAmong[] =
    QT_TRANSLATE_N_NOOP("korimba", "（写真と関連ファイルのまとまり %Ln 組を含みます）");

// プレビュー: the window menu's preview window, beside the dialog: for each
// selected row its name, its new name and its fate; a summary under them.
inline constexpr char kMenuPreview[] = QT_TRANSLATE_NOOP("korimba", "プレビュー");
inline constexpr char kPreviewColumnName[] = QT_TRANSLATE_NOOP("korimba", "ファイル名");
inline constexpr char kPreviewColumnNewName[] = QT_TRANSLATE_NOOP("korimba", "新しい名前");
inline constexpr char kPreviewColumnFate[] = QT_TRANSLATE_NOOP("korimba", "結果");
// A line's fate (%1 is why, in the words of the failure boxes)
inline constexpr char kFateMoves[] = QT_TRANSLATE_NOOP("korimba", "名前を変えます");
inline constexpr char kFateStops[] =
    QT_TRANSLATE_NOOP("korimba", "名前が変わらないため、ここで止まります");
inline constexpr char kFateFails[] = QT_TRANSLATE_NOOP("korimba", "変更できません：%1");
inline constexpr char kFatePassedOver[] = QT_TRANSLATE_NOOP("korimba", "対象外：%1");
inline constexpr char kFateSystemFile[] = QT_TRANSLATE_NOOP("korimba", "システムファイル");
inline constexpr char kFateNotReached[] =
    QT_TRANSLATE_NOOP("korimba", "実行されません（その前で止まります）");
inline constexpr char kFateStays[] = QT_TRANSLATE_NOOP("korimba", "すでにこの名前です");
inline constexpr char kFateViaTemporary[] =
    QT_TRANSLATE_NOOP("korimba", "一時的な名前を経由して名前を変えます");
// The summary line: the count is how many files; %1 how many of them are
// renamed, %2 fail
inline constexpr char kPreviewSummary[] =
    QT_TRANSLATE_N_NOOP("korimba", "%Ln 個のファイル：\n名前を変える %L1 個、変更できない %L2 個");
// %1 is the file the run stops at
inline constexpr char kPreviewStopsAt[] = QT_TRANSLATE_NOOP("korimba", "「%1」で止まります。");
// The renumbering's summary: the count is how many files; %1 move, %2 of
// them through a temporary name, %3 already carry their names, %4 conflicts
inline constexpr char kPreviewRenumberSummary[] =
    QT_TRANSLATE_N_NOOP("korimba",
                        "%Ln 個のファイル：\n"
                        "名前を変える %L1 個（一時的な名前を経由 %L2 個）\n"
                        "すでにその名前 %L3 個、使えない名前 %L4 個");
inline constexpr char kPreviewFolderReplaced[] = QT_TRANSLATE_NOOP(
    "korimba", "一覧を作った後でフォルダが\n移動または置き換えられたため、\n実行できません。");

// 番号を振り直す: the window menu's renumbering of the selected rows.
// The confirmation: the count is how many files are selected; %1 how many
// move, %2 of them through a temporary name, %3 already carry their names.
inline constexpr char kMenuRenumber[] = QT_TRANSLATE_NOOP("korimba", "番号を振り直す");
inline constexpr char kRenumberAsk[] = QT_TRANSLATE_N_NOOP("korimba",
                                                           "選択した %Ln 個のファイルに\n"
                                                           "番号を振り直します。\n"
                                                           "・名前を変えるファイル：%L1 個\n"
                                                           "　（一時的な名前を経由：%L2 個）\n"
                                                           "・すでにその名前のファイル：%L3 個\n"
                                                           "実行しますか？");
inline constexpr char kRenumberNothingMoves[] =
    QT_TRANSLATE_N_NOOP("korimba",
                        "選択した %Ln 個のファイルは、\n"
                        "すでに番号どおりの名前です。\n"
                        "ファイル名は変更していません。");
inline constexpr char kRenumberConflicts[] = QT_TRANSLATE_NOOP("korimba",
                                                               "次の名前は使えないため、\n"
                                                               "番号を振り直せません。\n"
                                                               "ファイル名は変更していません。");
inline constexpr char kRenumberConflictsHint[] =
    QT_TRANSLATE_NOOP("korimba",
                      "その名前のファイルも選択するか、\n"
                      "そのファイルの名前を変えるか、\n"
                      "別のフォルダへ移動してから、\n"
                      "もう一度お試しください。");
// Why a file cannot take its number; %1 is what holds the name.
inline constexpr char kConflictHeldByFile[] =
    QT_TRANSLATE_NOOP("korimba", "選択していない「%1」が使っています");
inline constexpr char kConflictHeldByFolder[] =
    QT_TRANSLATE_NOOP("korimba", "フォルダ「%1」が使っています");
// The outcome: a heading by how it ended, then a count per state.
inline constexpr char kRenumberDone[] = QT_TRANSLATE_NOOP("korimba", "番号を振り直しました。");
inline constexpr char kRenumberCancelled[] =
    QT_TRANSLATE_NOOP("korimba", "番号の振り直しを中止しました。");
inline constexpr char kRenumberStopped[] =
    QT_TRANSLATE_NOOP("korimba",
                      "名前を変更できないファイルがあったため、\n"
                      "番号の振り直しを途中で止めました。");
inline constexpr char kRenumberFolderLost[] =
    QT_TRANSLATE_NOOP("korimba",
                      "フォルダが応答しなくなったため、\n"
                      "番号の振り直しを途中で止めました。");
inline constexpr char kRenumberCountDone[] =
    QT_TRANSLATE_N_NOOP("korimba", "番号どおりの名前：%Ln 個");
inline constexpr char kRenumberCountUnchanged[] =
    QT_TRANSLATE_N_NOOP("korimba", "元の名前のまま：%Ln 個");
inline constexpr char kRenumberCountFailed[] =
    QT_TRANSLATE_N_NOOP("korimba", "名前を変更できなかった：%Ln 個");
inline constexpr char kRenumberCountMovedBack[] =
    QT_TRANSLATE_N_NOOP("korimba", "元の名前に戻した：%Ln 個");
inline constexpr char kRenumberCountTemporary[] =
    QT_TRANSLATE_N_NOOP("korimba", "一時的な名前のまま：%Ln 個");
// A file not done, in the outcome's details (after "old → new: ").
inline constexpr char kRenumberLeftUnchanged[] = QT_TRANSLATE_NOOP("korimba", "元の名前のままです");
inline constexpr char kRenumberLeftMovedBack[] =
    QT_TRANSLATE_NOOP("korimba", "元の名前に戻しました");
// %1 is the temporary name.
inline constexpr char kRenumberLeftTemporary[] =
    QT_TRANSLATE_NOOP("korimba", "一時的な名前「%1」のままです");

// Undo of the folder's last run
inline constexpr char kUndoIncomplete[] =
    QT_TRANSLATE_NOOP("korimba", "次のファイルは元に戻せませんでした。");
inline constexpr char kUndoUnreadable[] =
    QT_TRANSLATE_NOOP("korimba", "元に戻すための記録を読めませんでした。");
// %1 is the run's time; the count is how many files it renamed.
inline constexpr char kUndoAsk[] =
    QT_TRANSLATE_N_NOOP("korimba", "%1 の実行で名前を変えた\n%Ln 個のファイルを元に戻しますか？");
inline constexpr char kUndoNotTheFolder[] =
    QT_TRANSLATE_NOOP("korimba",
                      "このフォルダは、その実行で名前を変えた\n"
                      "フォルダではありません\n"
                      "（移動または置き換えられました）。\n"
                      "何も変更していません。");
// %1 is how many moves the record holds; the count is how many the run made.
inline constexpr char kUndoRecordCut[] =
    QT_TRANSLATE_N_NOOP("korimba", "記録にあるのは %Ln 件の移動のうち\n%L1 件だけです。");
inline constexpr char kReasonNotTheFile[] =
    QT_TRANSLATE_NOOP("korimba", "その実行で名前を変えたファイルではありません");
inline constexpr char kRunNotRecorded[] =
    QT_TRANSLATE_NOOP("korimba", "この実行は元に戻すための記録を\n残せませんでした：%1");
inline constexpr char kWaitForOtherRun[] = QT_TRANSLATE_NOOP("korimba",
                                                             "このフォルダでは、別の実行または\n"
                                                             "元に戻す処理が行われています。\n"
                                                             "終わるまで待ちますか？\n"
                                                             "（「いいえ」で中止します）");
inline constexpr char kFolderChangedWhileWaiting[] =
    QT_TRANSLATE_NOOP("korimba",
                      "待っている間にフォルダが変更されました。\n"
                      "一覧を作り直しました。\n"
                      "ファイル名は変更していません。");
inline constexpr char kRunUnrecordedAsk[] = QT_TRANSLATE_NOOP("korimba",
                                                              "この実行は元に戻すための記録を\n"
                                                              "残せません：%1\n"
                                                              "元に戻せないまま、\n"
                                                              "ファイル名を変更しますか？");
inline constexpr char kRunFolderLost[] = QT_TRANSLATE_N_NOOP("korimba",
                                                             "フォルダが応答しなくなったため、\n"
                                                             "処理を中止しました。\n"
                                                             "%Ln 件のファイル名を変更しました。");
inline constexpr char kUndoFolderLost[] =
    QT_TRANSLATE_N_NOOP("korimba",
                        "フォルダが応答しなくなったため、\n"
                        "元に戻す処理を中止しました。\n"
                        "%Ln 件のファイルを元の名前に戻しました。\n"
                        "フォルダが再び使えるようになったら、\n"
                        "もう一度「元に戻す」で残りを戻せます。");
inline constexpr char kUndoBothNames[] =
    QT_TRANSLATE_NOOP("korimba", "同じファイルの二つの名前かもしれません");
// After a run that stopped part way, where it was recorded.
inline constexpr char kRunCanBeUndone[] = QT_TRANSLATE_NOOP("korimba",
                                                            "ウィンドウメニューの「元に戻す」で\n"
                                                            "元の名前に戻せます。");
inline constexpr char kReasonGone[] = QT_TRANSLATE_NOOP("korimba", "ファイルがありません");
inline constexpr char kReasonOldNameTaken[] =
    QT_TRANSLATE_NOOP("korimba", "元の名前のファイルが既にあります");
inline constexpr char kMenuAbout[] = QT_TRANSLATE_NOOP("korimba", "Korimba のﾊﾞｰｼﾞｮﾝ情報(&A)...");
inline constexpr char kAboutCaption[] = QT_TRANSLATE_NOOP("korimba", "Korimbaのﾊﾞｰｼﾞｮﾝ情報");
// The same in every language, and what `korimba --version` prints.
inline constexpr char kVersion[] = "Korimba Version " KORIMBA_VERSION;
inline constexpr char kCredit1[] = QT_TRANSLATE_NOOP("korimba", "連番リネーム");
inline constexpr char kCredit2[] = QT_TRANSLATE_NOOP("korimba", "(C) Korimba 開発者");

// Long work: the progress window and what follows a cancel
inline constexpr char kProgressRenaming[] =
    QT_TRANSLATE_NOOP("korimba", "ファイル名を変更しています…");
inline constexpr char kProgressUndoing[] = QT_TRANSLATE_NOOP("korimba", "元の名前に戻しています…");
inline constexpr char kProgressListing[] =
    QT_TRANSLATE_NOOP("korimba", "ファイルの一覧を読み込んでいます…");
inline constexpr char kProgressReadingTimes[] =
    QT_TRANSLATE_NOOP("korimba", "撮影日時を読み込んでいます…");
inline constexpr char kProgressStopping[] = QT_TRANSLATE_NOOP("korimba", "中止しています…");
inline constexpr char kProgressWaiting[] =
    QT_TRANSLATE_NOOP("korimba", "別の処理が終わるのを待っています…");
// %1 is how many are done; the count is how many there are.
inline constexpr char kProgressOf[] = QT_TRANSLATE_N_NOOP("korimba", "%L1 / %Ln 件");
inline constexpr char kProgressRead[] = QT_TRANSLATE_N_NOOP("korimba", "%Ln 件");
inline constexpr char kCancel[] = QT_TRANSLATE_NOOP("korimba", "中止");
inline constexpr char kRunCancelled[] = QT_TRANSLATE_N_NOOP("korimba",
                                                            "処理を中止しました。\n"
                                                            "%Ln 件のファイル名を変更しました。");
inline constexpr char kRunCancelledNothing[] =
    QT_TRANSLATE_NOOP("korimba", "処理を中止しました。\nファイル名は変更していません。");
inline constexpr char kUndoCancelled[] =
    QT_TRANSLATE_N_NOOP("korimba",
                        "元に戻す処理を中止しました。\n"
                        "%Ln 件のファイルを元の名前に戻しました。\n"
                        "残りのファイルは、\n"
                        "もう一度「元に戻す」で戻せます。");
inline constexpr char kListingCancelled[] = QT_TRANSLATE_NOOP(
    "korimba", "ファイルの一覧の読み込みを中止しました。\n一覧には何も表示していません。");
inline constexpr char kCloseDuringWork[] =
    QT_TRANSLATE_NOOP("korimba", "処理中です。\n中止して終了しますか？");

// `source` (one of the texts above) in the window's language.
inline QString Q(const char* source) {
    return QCoreApplication::translate(kContext, source);
}

// `source` (a text above with %Ln) in the window's language, in the form
// its language takes for `count`, which is put in for %Ln grouped as the
// window's language groups digits ("57,020").
inline QString N(const char* source, qulonglong count) {
    // tr() counts in int; no folder holds more files than that.
    const int n = count > 0x7fffffffULL ? 0x7fffffff : static_cast<int>(count);
    return QCoreApplication::translate(kContext, source, nullptr, n);
}

// The line said under a count of files where `groups` of them were groups
// (a newline first); nothing where none were.
inline QString GroupsLine(std::uint64_t groups) {
    return groups == 0 ? QString() : u'\n' + N(kGroupsAmong, groups);
}

}  // namespace korimba::ui::text
