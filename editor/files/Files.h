// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything that moves a document's bytes between the disk and the program, and decides
// whether it may: the one door to this folder for the rest of the program. The folder knows the
// system and Qt's strings and nothing of the editor (no header from outside it is included
// here), so that its rules can be read, and tested, on their own.
//
// Loading, one route (TFileReader): the name is looked at before it is opened, which spares a
// device the side effects of an open, then opened without blocking (a FIFO must not hold the
// program) and looked at again through the descriptor that is read. Only a regular file below
// 2 GiB is read; a failed read is never taken for the end of the file.
//
// Saving (TFileWriter, whose header tells its routes and why each exists): the file is found as
// the system finds it for any program, its route chosen before a byte is written, and only a
// regular file is written (devices take bytes and give nothing back). The file commands ask,
// with the file the writer found and before its first byte, before overwriting a file another
// program has changed since it was loaded or saved here (TFileIdentity, ChangedOnDisk).
//
// Names (FilePaths.h) are made absolute once and refused where their text cannot reach the
// file byte for byte; errors (FileError.h) carry the texts the user sees; Posix.h holds the
// system calls in the one form they are used in.

#include "editor/files/FileError.h"
#include "editor/files/FilePaths.h"
#include "editor/files/TFileIdentity.h"
#include "editor/files/TFileReader.h"
#include "editor/files/TFileWriter.h"
