// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The absolute form the program keeps of a path it is given (start-up argument, dialog result):
// relative paths are taken from the working directory once, here, and the folder is resolved
// as the system resolves it (".." after a symbolic link leads where the system goes, not where
// the text suggests). The name itself is kept, so a link to a file stays a link. A relative path
// whose absolute form would be longer than the system takes (PATH_MAX) stays relative.
QString AbsoluteFilePath(const QString &path);

// Whether saving to path would replace an existing regular file other than own, the
// document's own file (empty for a document never saved). The same file under another name
// (a link) is the document's own. A name that cannot be looked at for another reason than being
// absent (a folder we may not search, a link the system refuses to follow) raises EFileError.
bool IsOtherExistingFile(const QString &path, const QString &own);

// Refuses a path whose name cannot be carried to the disk byte for byte: a name that is not
// valid UTF-8 reaches the program with replacement characters, and reading or writing that text
// would touch another file, or none. A name whose very bytes are in the folder is that file, and
// passes. Raises EFileError with format ("Cannot open file ..." or
// "Cannot create file ...") and a reason that shows the name's bytes.
void CheckFaithfulPath(const QString &path, const char *format);

// Looks at what path names, links followed: 0 with folder telling whether it is a folder, or
// the system's error.
int LookAtPath(const QString &path, bool &folder);
