@REM 多角形（3～99 点）の外側を消去して内側だけを残す kageo
@echo off
REM #jww
REM #cd
REM #h2
REM #hc 切断・消去する図形をすべて囲む範囲を指定してください
REM #ht1
REM #ht3
REM #ht4
REM #1- 残す多角形の1点目を指示してください
REM #2- 2点目を指示してください
REM #3- 次の点を指示してください（3点以上99点まで。終わりは点指示終了）
REM #99#
REM #c 消さずに残す線の線色と線種（例 23 で線色2・線種3。空欄は指定なし）/_/e
REM #e
kageo.exe -j -m -p -k -l -n -o "%*"
if errorlevel 1 pause
