# The profile of an English medium: what `cvpack stamp` writes into a copy of setup.exe.
# docs/profile.md describes every key. UTF-8; a line starting with # or ; is a comment.

[product]
name = Example Writer
company = Example Software Ltd.
version = 2.1.0
copyright = Copyright (C) 2026 Example Software Ltd.
description = Example Writer Setup
# The icon of the stamped setup.exe, a .ico file beside this one; without it, the launcher's own.
# icon = example-writer.ico

[names]
# The code page the names of the catalogue and the title were written in by cvpack create.
code-page = 1252

[unattended]
pass-arguments = yes
exit-code = inner
folder-without-backslash = yes
quiet-switch = /quiet
log = %TEMP%\Example Writer setup.log

# English (United States); the first language is also the one for a user whose UI language
# the profile does not hold.
[language 0409]
caption = {product} Setup
# Follows the package title in the progress window.
status = : Setup is starting the {product} Setup Wizard, which will guide you through the rest of the installation. Please wait...
error-caption = Error
# The line that says what failed follows the two blanks.
error-with-context = "{product} Setup has found the following error:\n  "
error-general = {product} Setup has met an unexpected error.
context-extraction = An error occurred while unpacking the files.
context-hand-over = An error occurred while starting Setup.exe.
temp-folder-error = Unexpected error: the temporary files could not be created.
