@echo off
rem Converts the DSK images dropped on it, one by one, with the vortalix.exe
rem that stands beside it (or the one VORTALIX names). A file dropped is an
rem image whatever its name; a folder dropped gives its *.dsk files, without
rem its subfolders; an image given twice is converted once. Each image is
rem converted in its own folder under its own (long) name, and its raw image
rem is named as the tool names it: a DOS name (at most eight characters, a
rem dot and at most three) cut before its dot, any other name cut before its
rem last dot (kept whole when that dot is its first character), with .720.
rem Two images that would write the same raw image, case not counting, are
rem both held back, and so is a name that begins with a blank (the tool
rem skips those blanks). The report says for each one: converted (and into
rem which raw image), failed with the tool's reason and number (from its
rem line on standard error), or not converted and why. An image that the
rem tool converted with a warning (its exit status 1: an image of the wrong
rem size) says so, and the tool's lines follow, indented.
rem
rem -o FOLDER (--output-directory FOLDER), before the names, writes every raw
rem image into FOLDER: each image is copied into a private folder inside
rem FOLDER, converted there, and its raw image moved into FOLDER (an earlier
rem raw image there is moved in first and back after, so that the tool
rem meets it as it would beside the image); nothing is written in the
rem images' own folders. The private folder is removed at the end; cmd has
rem no way to do so when the run is broken off with Ctrl-C, which leaves it
rem (vortalix-convert-all-*.tmp, with any raw image it held) behind.
rem
rem The window waits for a key at the end only when Windows itself started
rem the script in a console of its own (a drop on it in Explorer, a double
rem click, "start"): then %cmdcmdline% is cmd.exe /c ""THIS-SCRIPT" ...".
rem Under cmd /c convert-all.cmd or a call from a script it does not wait.
rem
rem Exit status: 0 when every image given converted without a warning, 1
rem when one did not (it failed, was held back, a name given does not exist,
rem or it converted with a warning), 2 for a wrong call or no vortalix.exe.
setlocal EnableExtensions DisableDelayedExpansion
set "tool=%~dp0vortalix.exe"
if defined VORTALIX set "tool=%VORTALIX%"
set "status=0"
set /a converted=0, warned=0, failed=0, left=0, missing=0
set "out="
set "private="
if not exist "%tool%" (
  echo convert-all: vortalix.exe not found beside convert-all.cmd
  set "status=2"
  goto end
)

:options
if /i "%~1"=="-o" goto option_out
if /i "%~1"=="--output-directory" goto option_out
if "%~1"=="--" (
  shift
  goto names
)
goto names
:option_out
if "%~2"=="" (
  echo convert-all: %1 needs a folder
  goto usage
)
set "out=%~f2"
shift
shift
if "%out:~-1%"=="\" set "out=%out:~0,-1%"
if not exist "%out%\*" (
  echo convert-all: %out%: no such folder
  goto usage
)
goto options

:names
if "%~1"=="" goto usage
set "list=%TEMP%\vortalix-convert-all-%RANDOM%%RANDOM%.txt"
set "reported=%list%.reported"
set "before=%list%.before"
set /a entry=0, run=0
type nul >"%list%"
type nul >"%reported%"
if not defined out goto collect
set /a tries=0
:private_folder
set /a tries+=1
set "private=%out%\vortalix-convert-all-%RANDOM%%RANDOM%.tmp"
mkdir "%private%" 2>nul
if not errorlevel 1 goto collect
if %tries% lss 10 goto private_folder
echo convert-all: %out%: cannot write in it
set "private="
del "%list%" "%list%.*" 2>nul
set "status=2"
goto end

rem Each name as one line: its kind (I an image, M missing, B a name that
rem begins with a blank, E a folder without images), the raw image it would
rem write (its key), then its full name.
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
set "found="
for /f "delims=" %%F in ('dir /b /a-d /on "%~f1\*.dsk" 2^>nul') do (
  set "name=%%F"
  set "found=1"
  call :add_in_folder
)
if defined found goto next
set /a entry+=1
setlocal EnableDelayedExpansion
>>"!list!" echo E^|?!entry!^|!dropped!
endlocal
goto next
:missing
set /a entry+=1
set "image=%~1"
setlocal EnableDelayedExpansion
>>"!list!" echo M^|?!entry!^|!image!
endlocal
:next
shift
goto collect

:convert
for /f "usebackq eol=| tokens=1,2,* delims=|" %%A in ("%list%") do (
  set "kind=%%A"
  set "key=%%B"
  set "image=%%C"
  call :one
)
del "%list%" "%list%.*" 2>nul
if defined private call :remove_private
rem The summary holds parentheses where an image converted with a warning:
rem it is set and shown on lines of their own, never in a block or on an
rem if's line, where cmd (Wine's at least) takes them for a block's.
set "summary=%converted% converted"
if %warned% equ 0 goto counts
set "summary=%summary% (%warned% with a warning)"
:counts
set "summary=%summary%, %failed% failed, %left% not converted"
if %missing% gtr 0 set "summary=%summary%, %missing% not found"
set /a bad=failed+left+missing
set /a unclean=bad+warned
if %unclean% equ 0 goto all_converted
set "status=1"
if %bad% equ 0 goto with_a_warning
echo %summary%: exit status 1, not every image was converted
goto end
:with_a_warning
echo %summary%: exit status 1, %warned% converted with a warning
goto end
:all_converted
echo %summary%
goto end

rem The private folder holds files only. (Wine's rd /s keeps a handle of
rem its own on a folder that held files, and then cannot remove it.)
:remove_private
del /f /q /a "%private%\*" >nul 2>nul
rd "%private%" >nul 2>nul
if exist "%private%\" echo convert-all: %private% could not be removed
exit /b

:usage
echo usage: convert-all [-o FOLDER] FILE-OR-FOLDER...
echo Drop DSK images, or folders that hold them, on convert-all.cmd.
set "status=2"
goto end

rem The raw image's name and the key under which images meet: the folder it
rem is written in and that name, compared without regard to case.
:add_in_folder
set "image=%dropped%\%name%"
:add
for %%S in ("%image%") do (
  set "folder=%%~dpS"
  set "name=%%~nxS"
  set "base=%%~nS"
  set "ext=%%~xS"
)
set "kind=I"
if "%name:~0,1%"==" " set "kind=B"
set "raw=%base%.720"
call :dos_name
if errorlevel 1 if "%base%"=="" set "raw=%name%.720"
set "key=%folder%%raw%"
if defined out set "key=%raw%"
rem An image given twice: once.
set "twice="
for /f "usebackq eol=| tokens=1,2,* delims=|" %%C in ("%list%") do (
  set "other=%%E"
  call :same_image
)
if defined twice exit /b
set /a entry+=1
if "%kind%"=="B" set "key=?%entry%"
setlocal EnableDelayedExpansion
>>"!list!" echo !kind!^|!key!^|!image!
endlocal
exit /b

:same_image
if /i "%other%"=="%image%" set "twice=1"
exit /b

:one
if "%kind%"=="M" goto report_missing
if "%kind%"=="E" goto report_empty
if "%kind%"=="B" goto report_blank
for %%S in ("%image%") do (
  set "folder=%%~dpS"
  set "name=%%~nxS"
  set "base=%%~nS"
  set "ext=%%~xS"
)
set "raw=%base%.720"
call :dos_name
if errorlevel 1 if "%base%"=="" set "raw=%name%.720"
set "target=%folder%"
if defined out set "target=%out%\"
rem A pair (or more) that would write the same raw image: named once, together.
set /a count=0
for /f "usebackq eol=| tokens=1,2,* delims=|" %%C in ("%list%") do (
  set "other=%%D"
  call :count
)
if %count% gtr 1 goto collision
rem A raw image that stood there before the run, as it is spelt there.
dir /b /a-d "%target%*.720" >"%before%" 2>nul
set "replaced="
for /f "usebackq eol=| delims=" %%R in ("%before%") do (
  set "other=%%R"
  call :earlier
)
rem The tool's standard error, a file for each run: under Wine the desktop
rem process that a failing run starts (for its tone) keeps that file open.
set /a run+=1
set "errors=%list%.%run%"
set "problem="
if defined out goto convert_into
pushd "%folder%"
"%tool%" "%name%" >nul 2>"%errors%" <nul
set "code=%errorlevel%"
popd
goto converted

:convert_into
copy /b "%image%" "%private%\%name%" >nul 2>nul
if errorlevel 1 (
  set "problem=it could not be copied into %out%"
  set "code=1"
  goto converted
)
attrib -r "%private%\%name%" >nul 2>nul
if defined replaced if /i not "%raw%"=="%name%" move "%out%\%raw%" "%private%\" >nul 2>nul
rem Started in the private folder by start /d: under Wine a cmd that has
rem been in a folder keeps a handle of it, and cannot remove it after.
start "" /b /wait /d "%private%" "%tool%" "%name%" >nul 2>"%errors%" <nul
set "code=%errorlevel%"
del /f /q "%private%\%name%" 2>nul
if exist "%private%\%raw%" move /y "%private%\%raw%" "%out%\" >nul 2>nul
if exist "%private%\%raw%" (
  set "problem=its raw image could not be moved into %out%"
  set "code=1"
)

:converted
rem The tool's 1 is a conversion with a warning.
if defined problem goto failure
if not "%code%"=="0" if not "%code%"=="1" goto failure
set "warning="
if "%code%"=="1" set "warning=: converted, with a warning"
if "%code%"=="1" set /a warned+=1
setlocal EnableDelayedExpansion
if defined replaced (
  echo !image! -^> !target!!raw!, replacing the raw image of an earlier run!warning!
) else (
  echo !image! -^> !target!!raw!!warning!
)
endlocal
for /f "usebackq delims=" %%L in ("%errors%") do (
  set "line=%%L"
  call :more
)
set /a converted+=1
exit /b

:more
setlocal EnableDelayedExpansion
echo   !line!
endlocal
exit /b

rem The tool's line "vortalix: NAME: REASON (error N...)": REASON and what
rem follows, with NAME in front where it is the raw image's.
:failure
set "found="
if defined problem goto failure_line
for /f "usebackq delims=" %%L in ("%errors%") do (
  set "line=%%L"
  call :reason_line
)
if not defined found (
  set "problem=error %code%"
  goto failure_line
)
set "reason=%found:*: =%"
set "problem=%reason%"
set "image_says=%name%: %reason%"
if /i not "%found%"=="%image_says%" set "problem=%target%%raw%: %reason%"
:failure_line
setlocal EnableDelayedExpansion
echo !image!: failed, !problem!
endlocal
set /a failed+=1
exit /b

:reason_line
set "rest=%line:*vortalix: =%"
if "%rest%"=="%line%" exit /b
call set "cut=%%rest:(error %code%)=%%"
if not "%cut%"=="%rest%" set "found=%rest%"
call set "cut=%%rest:(error %code%:=%%"
if not "%cut%"=="%rest%" set "found=%rest%"
exit /b

:report_missing
setlocal EnableDelayedExpansion
echo !image!: no such file or directory
endlocal
set /a missing+=1
exit /b

:report_empty
setlocal EnableDelayedExpansion
echo !image!: no image (*.dsk) in it
endlocal
exit /b

:report_blank
setlocal EnableDelayedExpansion
echo !image!: not converted, its name begins with a blank, which vortalix skips
endlocal
set /a left+=1
exit /b

:count
if /i "%other%"=="%key%" set /a count+=1
exit /b

:earlier
if /i not "%other%"=="%raw%" exit /b
set "replaced=1"
set "raw=%other%"
exit /b

rem Status 0 when the name in base and ext (the dot included) is a DOS name:
rem at most eight characters, then a dot and at most three, and none of
rem = + , ; [ ] (the other characters that the name rules refuse are no part
rem of a Windows name). Wine's cmd cuts and replaces in a variable only in
rem the expansion between percent signs, not between exclamation marks.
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
for /f "usebackq eol=| tokens=1,2,* delims=|" %%C in ("%list%") do (
  set "other=%%D"
  set "member=%%E"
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
if !n! equ !count! echo !member!: not converted, !both! would write !target!!raw!
endlocal
exit /b

:end
rem Windows starts a script that it runs itself (Explorer's drop, a double
rem click) as cmd.exe /c ""FULL-PATH" ...": then the window is the script's
rem own and would close before the report can be read. The quotes are made
rem # first, so that the test sees no quote of its own.
set "started_by=%cmdcmdline%"
if not defined started_by goto finish
set "started_by=%started_by:"=#%"
set "own=cmd.exe /c ##%~f0#"
call set "probe=%%started_by:%own%=%%"
if not "%probe%"=="%started_by%" pause
:finish
endlocal & exit /b %status%
