<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>korimba</name>
    <message>
        <source>現在のフォルダ：</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>参照</source>
        <translation>…</translation>
    </message>
    <message>
        <source>ファイルの一覧：</source>
        <translation>Files:</translation>
    </message>
    <message>
        <source>付加ファイル名：</source>
        <translation>Added name:</translation>
    </message>
    <message>
        <source>桁数：</source>
        <translation>Digits:</translation>
    </message>
    <message>
        <source>ソート方向</source>
        <translation>Sort order</translation>
    </message>
    <message>
        <source>昇順</source>
        <translation>Asc.</translation>
    </message>
    <message>
        <source>降順</source>
        <translation>Desc.</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>全選択</source>
        <translation>All</translation>
    </message>
    <message>
        <source>全解除</source>
        <translation>None</translation>
    </message>
    <message>
        <source>同一ファイル名には変更できません。
処理を中断します。</source>
        <translation>A file cannot be renamed to its own name.
The run stops here.</translation>
    </message>
    <message>
        <source>次のファイルの名前を変更できませんでした。</source>
        <translation>These files could not be renamed:</translation>
    </message>
    <message numerus="yes">
        <source>ほか %Ln 件</source>
        <translation>
            <numerusform>and %Ln more</numerusform>
            <numerusform>and %Ln more</numerusform>
        </translation>
    </message>
    <message>
        <source>同じ名前のファイルが既にあります</source>
        <translation>a file of that name exists</translation>
    </message>
    <message>
        <source>アクセスが拒否されました</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>名前が長すぎます</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>空き容量がありません</source>
        <translation>no space left</translation>
    </message>
    <message>
        <source>付加ファイル名に「/」は使えません。
処理を中断します。</source>
        <translation>The added name cannot contain “/”.
Nothing was renamed.</translation>
    </message>
    <message>
        <source>「%1」は
フォルダではありません。</source>
        <translation>“%1”
is not a folder.</translation>
    </message>
    <message>
        <source>「%1」が
見つかりません。</source>
        <translation>“%1”
does not exist.</translation>
    </message>
    <message>
        <source>「%1」を
開けません（%2）。</source>
        <translation>“%1”
cannot be opened (%2).</translation>
    </message>
    <message>
        <source>前回のフォルダを開きます。</source>
        <translation>The previous folder is opened instead.</translation>
    </message>
    <message>
        <source>フォルダが一覧の作成後に変更されました。
一覧を作り直しました。
ファイル名は変更していません。</source>
        <translation>The folder changed after it was listed.
The list has been refreshed; no file was renamed.</translation>
    </message>
    <message>
        <source>フォルダを選択してください</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>次のファイルは元に戻せませんでした。</source>
        <translation>These files could not be renamed back:</translation>
    </message>
    <message>
        <source>元に戻すための記録を読めませんでした。</source>
        <translation>The undo record could not be read.</translation>
    </message>
    <message numerus="yes">
        <source>%1 の実行で名前を変えた
%Ln 個のファイルを元に戻しますか？</source>
        <translation>
            <numerusform>Restore the old name of the %Ln file
renamed at %1?</numerusform>
            <numerusform>Restore the old names of the %Ln files
renamed at %1?</numerusform>
        </translation>
    </message>
    <message>
        <source>このフォルダは、その実行で名前を変えた
フォルダではありません
（移動または置き換えられました）。
何も変更していません。</source>
        <translation>This is not the folder the run renamed files in
(it was moved or replaced).
Nothing was changed.</translation>
    </message>
    <message numerus="yes">
        <source>記録にあるのは %Ln 件の移動のうち
%L1 件だけです。</source>
        <translation>
            <numerusform>The record covers only %L1
of the run&apos;s %Ln move.</numerusform>
            <numerusform>The record covers only %L1
of the run&apos;s %Ln moves.</numerusform>
        </translation>
    </message>
    <message>
        <source>その実行で名前を変えたファイルではありません</source>
        <translation>not the file the run renamed</translation>
    </message>
    <message>
        <source>この実行は元に戻すための記録を
残せませんでした：%1</source>
        <translation>This run could not be recorded for undo:
%1</translation>
    </message>
    <message>
        <source>このフォルダでは、別の実行または
元に戻す処理が行われています。
終わるまで待ちますか？
（「いいえ」で中止します）</source>
        <translation>Another rename or undo is in progress
in this folder. Wait for it to finish?
(No cancels.)</translation>
    </message>
    <message>
        <source>ファイルがありません</source>
        <translation>the file is gone</translation>
    </message>
    <message>
        <source>元の名前のファイルが既にあります</source>
        <translation>another file has its old name</translation>
    </message>
    <message>
        <source>Korimba のﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About Korimba</translation>
    </message>
    <message>
        <source>Korimbaのﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About Korimba</translation>
    </message>
    <message>
        <source>連番リネーム</source>
        <translation>Batch renamer</translation>
    </message>
    <message>
        <source>(C) Korimba 開発者</source>
        <translation>(C) The Korimba developers</translation>
    </message>
    <message>
        <source>ファイル名を変更しています…</source>
        <translation>Renaming files…</translation>
    </message>
    <message>
        <source>元の名前に戻しています…</source>
        <translation>Restoring old names…</translation>
    </message>
    <message>
        <source>ファイルの一覧を読み込んでいます…</source>
        <translation>Listing files…</translation>
    </message>
    <message>
        <source>中止しています…</source>
        <translation>Stopping…</translation>
    </message>
    <message numerus="yes">
        <source>%L1 / %Ln 件</source>
        <translation>
            <numerusform>%L1 of %Ln file</numerusform>
            <numerusform>%L1 of %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln 件</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>処理を中止しました。
ファイル名は変更していません。</source>
        <translation>Stopped. No file was renamed.</translation>
    </message>
    <message numerus="yes">
        <source>元に戻す処理を中止しました。
%Ln 件のファイルを元の名前に戻しました。
残りのファイルは、
もう一度「元に戻す」で戻せます。</source>
        <translation>
            <numerusform>Undo stopped.
%Ln file has its old name back.
Choose Undo again to restore the rest.</numerusform>
            <numerusform>Undo stopped.
%Ln files have their old names back.
Choose Undo again to restore the rest.</numerusform>
        </translation>
    </message>
    <message>
        <source>ファイルの一覧の読み込みを中止しました。
一覧には何も表示していません。</source>
        <translation>Listing was stopped.
The list is empty.</translation>
    </message>
    <message>
        <source>処理中です。
中止して終了しますか？</source>
        <translation>Korimba is still working.
Stop and quit?</translation>
    </message>
    <message>
        <source>ファイルまたはフォルダがありません</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>フォルダが応答しません（取り外されたか、接続が切れました）</source>
        <translation>the folder is not responding (removed or offline)</translation>
    </message>
    <message>
        <source>使用中です</source>
        <translation>in use</translation>
    </message>
    <message>
        <source>フォルダです</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>この名前は使えません</source>
        <translation>this name cannot be used</translation>
    </message>
    <message>
        <source>開いているファイルが多すぎます</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>待っている間にフォルダが変更されました。
一覧を作り直しました。
ファイル名は変更していません。</source>
        <translation>The folder changed while Korimba was waiting.
The list has been refreshed.
No file was renamed.</translation>
    </message>
    <message>
        <source>この実行は元に戻すための記録を
残せません：%1
元に戻せないまま、
ファイル名を変更しますか？</source>
        <translation>This run cannot be recorded for undo:
%1
Rename anyway, without undo?</translation>
    </message>
    <message numerus="yes">
        <source>フォルダが応答しなくなったため、
処理を中止しました。
%Ln 件のファイル名を変更しました。</source>
        <translation>
            <numerusform>The folder stopped responding.
Renaming was stopped.
%Ln file was renamed.</numerusform>
            <numerusform>The folder stopped responding.
Renaming was stopped.
%Ln files were renamed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>フォルダが応答しなくなったため、
元に戻す処理を中止しました。
%Ln 件のファイルを元の名前に戻しました。
フォルダが再び使えるようになったら、
もう一度「元に戻す」で残りを戻せます。</source>
        <translation>
            <numerusform>The folder stopped responding, so undo stopped.
%Ln file has its old name back.
Once the folder is back, choose Undo again
to restore the rest.</numerusform>
            <numerusform>The folder stopped responding, so undo stopped.
%Ln files have their old names back.
Once the folder is back, choose Undo again
to restore the rest.</numerusform>
        </translation>
    </message>
    <message>
        <source>同じファイルの二つの名前かもしれません</source>
        <translation>maybe one file under two names (rename cut off)</translation>
    </message>
    <message>
        <source>ウィンドウメニューの「元に戻す」で
元の名前に戻せます。</source>
        <translation>Choose Undo in the window menu
to restore the old names.</translation>
    </message>
    <message>
        <source>別の処理が終わるのを待っています…</source>
        <translation>Waiting for the other rename to finish…</translation>
    </message>
    <message numerus="yes">
        <source>処理を中止しました。
%Ln 件のファイル名を変更しました。</source>
        <translation>
            <numerusform>Stopped. %Ln file was renamed.</numerusform>
            <numerusform>Stopped. %Ln files were renamed.</numerusform>
        </translation>
    </message>
    <message>
        <source>撮影日時</source>
        <translation>Capture time</translation>
    </message>
    <message>
        <source>自然順</source>
        <translation>Natural order</translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>撮影日時：%1</source>
        <translation>Taken: %1</translation>
    </message>
    <message>
        <source>撮影日時を読み取れませんでした
（読み取りが時間内に終わらないか、失敗しました）</source>
        <translation>The capture time could not be read
(reading it failed or took too long)</translation>
    </message>
    <message>
        <source>撮影日時の記録がありません</source>
        <translation>No capture time recorded</translation>
    </message>
    <message>
        <source>撮影日時を読み取れません（%1）。
一覧の順序は変えていません。</source>
        <translation>Capture times cannot be read (%1).
The order of the list is unchanged.</translation>
    </message>
    <message>
        <source>撮影日時を読み込んでいます…</source>
        <translation>Reading capture times…</translation>
    </message>
    <message>
        <source>番号を振り直す</source>
        <translation>Renumber</translation>
    </message>
    <message numerus="yes">
        <source>選択した %Ln 個のファイルに
番号を振り直します。
・名前を変えるファイル：%L1 個
&#x3000;（一時的な名前を経由：%L2 個）
・すでにその名前のファイル：%L3 個
実行しますか？</source>
        <translation>
            <numerusform>Renumber the %Ln selected file?
- files to rename: %L1
  (through a temporary name: %L2)
- files already numbered: %L3</numerusform>
            <numerusform>Renumber the %Ln selected files?
- files to rename: %L1
  (through a temporary name: %L2)
- files already numbered: %L3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>選択した %Ln 個のファイルは、
すでに番号どおりの名前です。
ファイル名は変更していません。</source>
        <translation>
            <numerusform>The %Ln selected file is already numbered.
No file was renamed.</numerusform>
            <numerusform>The %Ln selected files are already numbered.
No file was renamed.</numerusform>
        </translation>
    </message>
    <message>
        <source>次の名前は使えないため、
番号を振り直せません。
ファイル名は変更していません。</source>
        <translation>These names cannot be used, so the files
cannot be renumbered. No file was renamed.</translation>
    </message>
    <message>
        <source>その名前のファイルも選択するか、
そのファイルの名前を変えるか、
別のフォルダへ移動してから、
もう一度お試しください。</source>
        <translation>Select the file that has the name as well,
or rename it or move it to another folder,
then try again.</translation>
    </message>
    <message>
        <source>選択していない「%1」が使っています</source>
        <translation>taken by “%1”, which is not selected</translation>
    </message>
    <message>
        <source>フォルダ「%1」が使っています</source>
        <translation>taken by the folder “%1”</translation>
    </message>
    <message>
        <source>番号を振り直しました。</source>
        <translation>The files were renumbered.</translation>
    </message>
    <message>
        <source>番号の振り直しを中止しました。</source>
        <translation>Renumbering was stopped.</translation>
    </message>
    <message>
        <source>名前を変更できないファイルがあったため、
番号の振り直しを途中で止めました。</source>
        <translation>A file could not be renamed, so
renumbering stopped there.</translation>
    </message>
    <message numerus="yes">
        <source>番号どおりの名前：%Ln 個</source>
        <translation>
            <numerusform>Numbered: %Ln file</numerusform>
            <numerusform>Numbered: %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>元の名前のまま：%Ln 個</source>
        <translation>
            <numerusform>Unchanged: %Ln file</numerusform>
            <numerusform>Unchanged: %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>名前を変更できなかった：%Ln 個</source>
        <translation>
            <numerusform>Could not be renamed: %Ln file</numerusform>
            <numerusform>Could not be renamed: %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>元の名前に戻した：%Ln 個</source>
        <translation>
            <numerusform>Renamed back: %Ln file</numerusform>
            <numerusform>Renamed back: %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>一時的な名前のまま：%Ln 個</source>
        <translation>
            <numerusform>Left with the temporary name: %Ln file</numerusform>
            <numerusform>Left with the temporary name: %Ln files</numerusform>
        </translation>
    </message>
    <message>
        <source>元の名前のままです</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>元の名前に戻しました</source>
        <translation>renamed back</translation>
    </message>
    <message>
        <source>一時的な名前「%1」のままです</source>
        <translation>left with the temporary name “%1”</translation>
    </message>
    <message>
        <source>関連ファイルが移動できないため、移動しませんでした</source>
        <translation>held back, as a companion file cannot move</translation>
    </message>
    <message>
        <source>元の名前に戻せませんでした（%1）</source>
        <translation>could not be renamed back (%1)</translation>
    </message>
    <message>
        <source>関連ファイルも同じ番号にする</source>
        <translation>Keep companion files with their photo</translation>
    </message>
    <message numerus="yes">
        <source>（写真と関連ファイルのまとまり %Ln 組を含みます）</source>
        <translation>
            <numerusform>(including %Ln photo with its companion files)</numerusform>
            <numerusform>(including %Ln photos with their companion files)</numerusform>
        </translation>
    </message>
    <message>
        <source>プレビュー</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>新しい名前</source>
        <translation>New name</translation>
    </message>
    <message>
        <source>結果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>名前を変えます</source>
        <translation>will be renamed</translation>
    </message>
    <message>
        <source>名前が変わらないため、ここで止まります</source>
        <translation>keeps its name: the run stops here</translation>
    </message>
    <message>
        <source>変更できません：%1</source>
        <translation>cannot be renamed: %1</translation>
    </message>
    <message>
        <source>対象外：%1</source>
        <translation>skipped: %1</translation>
    </message>
    <message>
        <source>システムファイル</source>
        <translation>system file</translation>
    </message>
    <message>
        <source>実行されません（その前で止まります）</source>
        <translation>not reached: the run stops before it</translation>
    </message>
    <message>
        <source>すでにこの名前です</source>
        <translation>already has this name</translation>
    </message>
    <message>
        <source>一時的な名前を経由して名前を変えます</source>
        <translation>will be renamed through a temporary name</translation>
    </message>
    <message>
        <source>「%1」で止まります。</source>
        <translation>The run stops at “%1”.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln 個のファイル：
名前を変える %L1 個、変更できない %L2 個</source>
        <translation>
            <numerusform>%Ln file:
%L1 to rename, %L2 failing</numerusform>
            <numerusform>%Ln files:
%L1 to rename, %L2 failing</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln 個のファイル：
名前を変える %L1 個（一時的な名前を経由 %L2 個）
すでにその名前 %L3 個、使えない名前 %L4 個</source>
        <translation>
            <numerusform>%Ln file:
%L1 to rename (%L2 through a temporary name)
%L3 already numbered, %L4 conflicting</numerusform>
            <numerusform>%Ln files:
%L1 to rename (%L2 through a temporary name)
%L3 already numbered, %L4 conflicting</numerusform>
        </translation>
    </message>
    <message>
        <source>一覧を作った後でフォルダが
移動または置き換えられたため、
実行できません。</source>
        <translation>The folder was moved or replaced
since it was listed:
the run would be refused.</translation>
    </message>
    <message>
        <source>中断された変更で、二つの名前が残ったファイルです</source>
        <translation>one file under two names after a cut-off run</translation>
    </message>
    <message>
        <source>以前の名前の変更が途中で中断されたため、
「%1」と
「%2」は、
同じファイルの二つの名前かもしれません。
どちらの名前も変更しません。
元に戻すか、確認してから片方を削除してください。</source>
        <translation>An earlier rename was interrupted, so
“%1” and
“%2”
may be two names of one file.
Neither is renamed.
Undo the run, or check and delete one of them.</translation>
    </message>
    <message>
        <source>番号の振り直しが途中で中断されたため、
一時的な名前「%1」のままだったファイルを
「%2」にしました。</source>
        <translation>An interrupted renumbering left a file
with the temporary name “%1”.
It is now named “%2”.</translation>
    </message>
    <message>
        <source>番号の振り直しが途中で中断されたため、
一時的な名前「%1」のファイルが残っています。
元の名前「%2」も
新しい名前も使われているため、そのままにしました。
元に戻すか、好きな名前を付けてください。</source>
        <translation>An interrupted renumbering left a file
with the temporary name “%1”.
Its old name “%2”
and its new name are both taken, so it was left as is.
Undo the run, or rename it yourself.</translation>
    </message>
    <message>
        <source>次のファイルは、中断された番号の振り直しで
一時的な名前になったファイルです。
一覧には表示しません。好きな名前を付けてください。

%1</source>
        <translation>These files were left with a temporary name
by an interrupted renumbering.
They are not shown in the list;
rename them as you like.

%1</translation>
    </message>
    <message>
        <source>付加ファイル名に改行や NUL 文字は使えません。
処理を中断します。</source>
        <translation>The added name cannot contain
a line break or a NUL character.
Nothing was renamed.</translation>
    </message>
    <message>
        <source>同じ名前のフォルダが既にあります</source>
        <translation>a folder of that name exists</translation>
    </message>
    <message numerus="yes">
        <source>ほかのファイル %Ln 件の名前は変更しました。</source>
        <translation>
            <numerusform>%Ln other file was renamed.</numerusform>
            <numerusform>%Ln other files were renamed.</numerusform>
        </translation>
    </message>
    <message>
        <source>名前を変更したファイルはありません。</source>
        <translation>No file was renamed.</translation>
    </message>
    <message>
        <source>フォルダが応答しなくなったため、
番号の振り直しを途中で止めました。</source>
        <translation>The folder stopped responding, so
renumbering stopped there.</translation>
    </message>
    <message>
        <source>フォルダを選択します</source>
        <translation>Browse for a folder</translation>
    </message>
    <message>
        <source>小さい順、古い順、名前の順に並べます</source>
        <translation>Ascending: smallest, oldest or A first</translation>
    </message>
    <message>
        <source>大きい順、新しい順、名前の逆順に並べます</source>
        <translation>Descending: largest, newest or Z first</translation>
    </message>
    <message>
        <source>すべてのファイルを選択します</source>
        <translation>Select all files</translation>
    </message>
    <message>
        <source>選択をすべて解除します</source>
        <translation>Clear the selection</translation>
    </message>
</context>
</TS>
