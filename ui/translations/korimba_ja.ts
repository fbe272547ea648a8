<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="ja">
<context>
    <name>korimba</name>
    <message>
        <source>現在のフォルダ：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参照</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイルの一覧：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>付加ファイル名：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>桁数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ソート方向</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>昇順</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>降順</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>実行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>終了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全選択</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全解除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同一ファイル名には変更できません。
処理を中断します。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>次のファイルの名前を変更できませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>ほか %Ln 件</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>同じ名前のファイルが既にあります</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>アクセスが拒否されました</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前が長すぎます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>空き容量がありません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>付加ファイル名に「/」は使えません。
処理を中断します。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>「%1」は
フォルダではありません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>「%1」が
見つかりません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>「%1」を
開けません（%2）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>前回のフォルダを開きます。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダが一覧の作成後に変更されました。
一覧を作り直しました。
ファイル名は変更していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダを選択してください</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>次のファイルは元に戻せませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元に戻すための記録を読めませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 の実行で名前を変えた
%Ln 個のファイルを元に戻しますか？</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>このフォルダは、その実行で名前を変えた
フォルダではありません
（移動または置き換えられました）。
何も変更していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>記録にあるのは %Ln 件の移動のうち
%L1 件だけです。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>その実行で名前を変えたファイルではありません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>この実行は元に戻すための記録を
残せませんでした：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このフォルダでは、別の実行または
元に戻す処理が行われています。
終わるまで待ちますか？
（「いいえ」で中止します）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイルがありません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元の名前のファイルが既にあります</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korimba のﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korimbaのﾊﾞｰｼﾞｮﾝ情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>連番リネーム</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(C) Korimba 開発者</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル名を変更しています…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元の名前に戻しています…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイルの一覧を読み込んでいます…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中止しています…</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%L1 / %Ln 件</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln 件</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>中止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>処理を中止しました。
ファイル名は変更していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>元に戻す処理を中止しました。
%Ln 件のファイルを元の名前に戻しました。
残りのファイルは、
もう一度「元に戻す」で戻せます。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>ファイルの一覧の読み込みを中止しました。
一覧には何も表示していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>処理中です。
中止して終了しますか？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイルまたはフォルダがありません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダが応答しません（取り外されたか、接続が切れました）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>使用中です</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダです</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>この名前は使えません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>開いているファイルが多すぎます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>待っている間にフォルダが変更されました。
一覧を作り直しました。
ファイル名は変更していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>この実行は元に戻すための記録を
残せません：%1
元に戻せないまま、
ファイル名を変更しますか？</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>フォルダが応答しなくなったため、
処理を中止しました。
%Ln 件のファイル名を変更しました。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>フォルダが応答しなくなったため、
元に戻す処理を中止しました。
%Ln 件のファイルを元の名前に戻しました。
フォルダが再び使えるようになったら、
もう一度「元に戻す」で残りを戻せます。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>同じファイルの二つの名前かもしれません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ウィンドウメニューの「元に戻す」で
元の名前に戻せます。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>別の処理が終わるのを待っています…</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>処理を中止しました。
%Ln 件のファイル名を変更しました。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>撮影日時</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自然順</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撮影日時：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撮影日時を読み取れませんでした
（読み取りが時間内に終わらないか、失敗しました）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撮影日時の記録がありません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撮影日時を読み取れません（%1）。
一覧の順序は変えていません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撮影日時を読み込んでいます…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>番号を振り直す</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>選択した %Ln 個のファイルに
番号を振り直します。
・名前を変えるファイル：%L1 個
&#x3000;（一時的な名前を経由：%L2 個）
・すでにその名前のファイル：%L3 個
実行しますか？</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>選択した %Ln 個のファイルは、
すでに番号どおりの名前です。
ファイル名は変更していません。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>次の名前は使えないため、
番号を振り直せません。
ファイル名は変更していません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>その名前のファイルも選択するか、
そのファイルの名前を変えるか、
別のフォルダへ移動してから、
もう一度お試しください。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>選択していない「%1」が使っています</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダ「%1」が使っています</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>番号を振り直しました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>番号の振り直しを中止しました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前を変更できないファイルがあったため、
番号の振り直しを途中で止めました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>番号どおりの名前：%Ln 個</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>元の名前のまま：%Ln 個</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>名前を変更できなかった：%Ln 個</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>元の名前に戻した：%Ln 個</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>一時的な名前のまま：%Ln 個</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>元の名前のままです</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元の名前に戻しました</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一時的な名前「%1」のままです</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>関連ファイルが移動できないため、移動しませんでした</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元の名前に戻せませんでした（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>関連ファイルも同じ番号にする</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>（写真と関連ファイルのまとまり %Ln 組を含みます）</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>プレビュー</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新しい名前</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>結果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前を変えます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前が変わらないため、ここで止まります</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>変更できません：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>対象外：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>システムファイル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>実行されません（その前で止まります）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>すでにこの名前です</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一時的な名前を経由して名前を変えます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>「%1」で止まります。</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln 個のファイル：
名前を変える %L1 個、変更できない %L2 個</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln 個のファイル：
名前を変える %L1 個（一時的な名前を経由 %L2 個）
すでにその名前 %L3 個、使えない名前 %L4 個</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>一覧を作った後でフォルダが
移動または置き換えられたため、
実行できません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>以前の名前の変更が途中で中断されたため、
「%1」と
「%2」は、
同じファイルの二つの名前かもしれません。
どちらの名前も変更しません。
元に戻すか、確認してから片方を削除してください。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中断された変更で、二つの名前が残ったファイルです</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>番号の振り直しが途中で中断されたため、
一時的な名前「%1」のままだったファイルを
「%2」にしました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>番号の振り直しが途中で中断されたため、
一時的な名前「%1」のファイルが残っています。
元の名前「%2」も
新しい名前も使われているため、そのままにしました。
元に戻すか、好きな名前を付けてください。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>次のファイルは、中断された番号の振り直しで
一時的な名前になったファイルです。
一覧には表示しません。好きな名前を付けてください。

%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>付加ファイル名に改行や NUL 文字は使えません。
処理を中断します。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同じ名前のフォルダが既にあります</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>ほかのファイル %Ln 件の名前は変更しました。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>名前を変更したファイルはありません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダが応答しなくなったため、
番号の振り直しを途中で止めました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>フォルダを選択します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小さい順、古い順、名前の順に並べます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大きい順、新しい順、名前の逆順に並べます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>すべてのファイルを選択します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>選択をすべて解除します</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
