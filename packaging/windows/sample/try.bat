@REM 見本の jwc_temp.txt で kageo を試し、実行前と実行後を並べた画像 before-after.svg を作ります
@echo off
cd /d "%~dp0"
if not exist run mkdir run
copy /y jwc_temp.txt run\jwc_temp.txt > nul
cd run
..\..\kageo.exe -c
if errorlevel 1 goto failed
..\..\kageo-view.exe ..\jwc_temp.txt jwc_temp.txt -o ..\before-after.svg
if errorlevel 1 goto failed
cd ..
echo.
echo before-after.svg を作りました。ブラウザーで開いてください。
pause
exit /b 0
:failed
cd ..
echo.
echo 失敗しました。上のメッセージを読んでください。
pause
exit /b 1
