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
// Saving (TFileWriter), its route chosen before a byte is written:
// - Replace, the usual route: a temporary file beside the target, unnamed while it fills, given
//   the old file's owner, attributes and mode, flushed and renamed over it. A crash leaves the
//   old file whole and nothing else.
// - In place, where a replace would change the file for others or cannot be done: a hard-linked
//   file, a link naming no file yet, a folder we may not write to, an append-only folder, a
//   bind-mounted file, another user's file in a sticky folder, a file whose owner or attributes
//   a new file cannot take. The old bytes are first copied beside the file (or to the system's
//   temporary folder) and flushed; the file is overwritten, flushed and cut; the copy goes last.
//   A crash leaves the file whole, or the copy whole.
// - In place after a refused rename, where nothing could tell beforehand: the temporary file's
//   name is removed first and the file is rewritten from its descriptor, as above.
// Before either, the target must be a regular file (devices take bytes and give nothing back),
// and the file commands ask before overwriting a file another program has changed since it was
// loaded or saved here (TFileIdentity, ChangedOnDisk).
//
// Names (FilePaths.h) are made absolute once and refused where their text cannot reach the
// file byte for byte; errors (FileError.h) carry the texts the user sees; Posix.h holds the
// system calls in the one form they are used in.

#include "editor/files/FileError.h"
#include "editor/files/FileIdentity.h"
#include "editor/files/FilePaths.h"
#include "editor/files/TFileReader.h"
#include "editor/files/TFileWriter.h"
