// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Gives the open file fd exactly the extended attributes of the file at path (ACLs included:
// they are the attributes "system.posix_acl_*"): copies every one and removes any the new file
// got from elsewhere (a folder's default ACL). False when one cannot be read, set or removed.
bool CopyExtendedAttributes(const QByteArray &path, int fd);
