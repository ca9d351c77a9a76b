@REM 見本の jwc_temp.txt で kageo.bat を試し、実行前と実行後を並べた画像 before-after.svg を作ります
@echo off
setlocal
cd /d "%~dp0"
if not exist run mkdir run
copy /y jwc_temp.txt run\jwc_temp.txt > nul
cd run
rem JW_CAD が実行するのと同じ kageo.bat を、見本の jwc_temp.txt のあるこのフォルダーで実行します。
rem kageo.bat の中の kageo.exe は、一つ上のフォルダーから探されます。
set "PATH=%~dp0..;%PATH%"
call "%~dp0..\kageo.bat"
if errorlevel 1 goto failed
"%~dp0..\kageo-view.exe" -l ..\jwc_temp.txt jwc_temp.txt -o ..\before-after.svg
if errorlevel 1 goto failed
cd ..
echo.
echo before-after.svg を作りました。ブラウザーで開いてください。
echo 右の「実行後」には、消去された図形が薄い灰色で描いてあります。
pause
exit /b 0
:failed
cd ..
echo.
echo 失敗しました。上のメッセージを読んでください。
pause
exit /b 1
