@REM 多角形（3～99 点）の内側を消さずに別のレイヤへ移す（線・円・楕円は辺で切断） kageo
@echo off
REM #jww
REM #cd
REM #h2
REM #hc 切断・移動する図形をすべて囲む範囲を指定してください
REM #ht1
REM #ht3
REM #ht4
REM #1- 移す多角形の1点目を指示してください
REM #2- 2点目を指示してください
REM #3- 次の点を指示してください（3点以上99点まで。終わりは点指示終了）
REM #99#
REM #c 移し先のレイヤ（0～9、A～F の 1 文字。例 F）/_/y
REM #e
kageo.exe -j -m -p -k -l -n "%*"
if errorlevel 1 pause
