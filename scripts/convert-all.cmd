@echo off
rem Converts the DSK images dropped on it, one by one, with the vortalix.exe
rem that stands beside it (or the one VORTALIX names). A file dropped is an
rem image whatever its name; a folder dropped gives its *.dsk files, without
rem its subfolders. Each image is converted in its own folder under its short
rem name, which is the name the tool sees, and the report says for each one:
rem converted (and into which raw image), failed with the tool's error
rem number, or not converted because two images would write the same raw
rem image. A short name that is a DOS name the tool takes as it stands, and
rem its raw image is that name cut before its dot, with .720: two such images
rem that give the same raw image are held back. A name that has no such
rem short name here (a drive that keeps none; Wine, whose cmd gives none)
rem the tool reads through a short name or alias of its own, which is never
rem another file's name and is unique among the names of one extension in
rem its folder, so such an image is never held back (the *.dsk files of a
rem folder meet none; on a drive without short names, two dropped files
rem whose extensions differ can still meet, and the report then names one
rem raw image twice); the raw image it wrote is the one the tool names on
rem its standard error. Started from Explorer (a drop, or a double click), the
rem window waits for a key at the end.
rem
rem Exit status: 0 when every image converted, 1 when one did not, 2 when
rem there was nothing to do or no vortalix.exe.
setlocal EnableExtensions DisableDelayedExpansion
set "tool=%~dp0vortalix.exe"
if defined VORTALIX set "tool=%VORTALIX%"
set "status=0"
set /a converted=0, failed=0, left=0
if not exist "%tool%" (
  echo convert-all: vortalix.exe not found beside convert-all.cmd
  set "status=2"
  goto end
)
if "%~1"=="" (
  echo usage: convert-all FILE-OR-FOLDER...
  echo Drop DSK images, or folders that hold them, on convert-all.cmd.
  set "status=2"
  goto end
)
set "list=%TEMP%\vortalix-convert-all-%RANDOM%%RANDOM%.txt"
set "reported=%list%.reported"
set "before=%list%.before"
set /a entry=0, run=0
type nul >"%list%"
type nul >"%reported%"

rem Each image as one line: the raw image it would write (its key), then its
rem full name.
:collect
if "%~1"=="" goto convert
set "attributes=%~a1"
if not defined attributes goto missing
if /i "%attributes:~0,1%"=="d" goto folder
set "image=%~f1"
call :add
goto next
:folder
set "dropped=%~f1"
for /f "delims=" %%F in ('dir /b /a-d /on "%~f1\*.dsk"') do (
  set "name=%%F"
  call :add_in_folder
)
goto next
:missing
set "image=%~1"
setlocal EnableDelayedExpansion
echo !image!: not found
endlocal
set /a failed+=1
:next
shift
goto collect

:convert
for /f "usebackq eol=| tokens=1,* delims=|" %%A in ("%list%") do (
  set "key=%%A"
  set "image=%%B"
  call :one
)
del "%list%" "%list%.*" 2>nul
echo %converted% converted, %failed% failed, %left% not converted
if %failed% gtr 0 set "status=1"
if %left% gtr 0 set "status=1"
goto end

rem The short name, its folder and the raw image's name: what the tool sees.
rem An image that the tool reads through its own alias gets a key of its own.
:add_in_folder
set "image=%dropped%\%name%"
:add
for %%S in ("%image%") do (
  set "folder=%%~dpS"
  set "base=%%~snS"
  set "ext=%%~sxS"
)
set "key=%folder%%base%.720"
set /a entry+=1
rem Not "call ... ||": Wine's cmd runs what follows || whatever the status.
call :dos_name
if errorlevel 1 set "key=?%entry%"
setlocal EnableDelayedExpansion
>>"!list!" echo !key!^|!image!
endlocal
exit /b

:one
rem A pair (or more) that would write the same raw image: named once, together.
set /a count=0
for /f "usebackq eol=| tokens=1,* delims=|" %%C in ("%list%") do (
  set "other=%%C"
  call :count
)
for %%S in ("%image%") do (
  set "folder=%%~dpS"
  set "short=%%~snxS"
  set "raw=%%~snS.720"
)
if %count% gtr 1 goto collision
dir /b /a-d "%folder%*.720" >"%before%" 2>nul
rem The tool's standard error, a file for each run: under Wine the desktop
rem process that a failing run starts (for its tone) keeps that file open.
set /a run+=1
set "errors=%list%.%run%"
pushd "%folder%"
"%tool%" "%short%" >nul 2>"%errors%" <nul
set "code=%errorlevel%"
popd
if not "%code%"=="0" goto failure
for /f "usebackq delims=" %%L in ("%errors%") do (
  set "line=%%L"
  call :wrote
)
rem A raw image that stood in the folder before the run, as it is spelt there.
set "replaced="
for /f "usebackq eol=| delims=" %%R in ("%before%") do (
  set "other=%%R"
  call :earlier
)
setlocal EnableDelayedExpansion
if defined replaced (
  echo !image! -^> !folder!!raw!, replacing the raw image of an earlier run
) else (
  echo !image! -^> !folder!!raw!
)
endlocal
set /a converted+=1
exit /b

:failure
setlocal EnableDelayedExpansion
echo !image!: failed, error !code!
endlocal
set /a failed+=1
exit /b

:count
if /i "%other%"=="%key%" set /a count+=1
exit /b

rem After a conversion through a short name or alias of its own the tool says
rem on standard error "vortalix: NAME read as ALIAS; wrote RAW": RAW is the
rem raw image it wrote.
:wrote
set "rest=%line%"
:wrote_cut
set "next=%rest:*; wrote =%"
if "%next%"=="%rest%" goto wrote_done
set "rest=%next%"
goto wrote_cut
:wrote_done
if not "%rest%"=="%line%" set "raw=%rest%"
exit /b

:earlier
if /i not "%other%"=="%raw%" exit /b
set "replaced=1"
set "raw=%other%"
exit /b

rem Status 0 when the short name in base and ext (the dot included) is a DOS
rem name: at most eight characters, then a dot and at most three, and none
rem of = + , ; [ ] (the other characters that the name rules refuse are no
rem part of a Windows name). Wine's cmd cuts and replaces in a variable only
rem in the expansion between percent signs, not between exclamation marks.
:dos_name
set "stem=_%base%"
set "suffix=_%ext%"
if "%stem%"=="_" exit /b 1
if not "%stem:~9%"=="" exit /b 1
if not "%suffix:~5%"=="" exit /b 1
if not "%stem:.=%"=="%stem%" exit /b 1
set "plain="
for /f "eol=| delims==+,;[]" %%A in ("%base%%ext%") do if "%%A"=="%base%%ext%" set "plain=1"
if defined plain exit /b 0
exit /b 1

:collision
set "seen="
for /f "usebackq eol=| delims=" %%R in ("%reported%") do (
  set "other=%%R"
  call :seen
)
if defined seen exit /b
setlocal EnableDelayedExpansion
>>"!reported!" echo !key!
endlocal
set "both=all"
if %count% equ 2 set "both=both"
set /a n=0, left+=count
for /f "usebackq eol=| tokens=1,* delims=|" %%C in ("%list%") do (
  set "other=%%C"
  set "member=%%D"
  call :member
)
exit /b

:seen
if /i "%other%"=="%key%" set "seen=1"
exit /b

rem "a and b: ...", "a, b and c: ...".
:member
if /i not "%other%"=="%key%" exit /b
set /a n+=1, before_last=count-1
setlocal EnableDelayedExpansion
if !n! lss !before_last! <nul set /p "=!member!, "
if !n! equ !before_last! <nul set /p "=!member! and "
if !n! equ !count! echo !member!: not converted, !both! would write !raw!
endlocal
exit /b

:end
rem Explorer starts a dropped-on script as cmd /c "...convert-all.cmd" ...:
rem then the window would close before the report can be read.
setlocal EnableDelayedExpansion
set "started_by=!cmdcmdline!"
if /i not "!started_by:%~nx0=!"=="!started_by!" pause
endlocal & exit /b %status%
