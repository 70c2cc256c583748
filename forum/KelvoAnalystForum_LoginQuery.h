#pragma once

#include "KelvoMessageForumExport.h"

#include <QString>

class QWidget;

// Appends the user's login to a forum address: "?" (or "&" when the address
// holds one), then "username=" with the login name percent-encoded and
// "password=" with the lower-case MD5 of the password's GBK bytes. Only an
// address on the configured forum server's scheme, host and port gets it;
// any other stays as it was, so the digest never leaves for a third party.
FORUM_EXPORT void forumLoginQuery(QString& url);

// True when url lies on the forum server of the data holder's base address.
FORUM_EXPORT bool isForumServerUrl(const QString& url);

// forumLoginQuery, then the system browser through the platform launcher
// (http and https only). When no browser opens the page, a box over
// `over`'s window says so.
FORUM_EXPORT void forumOpenWithLogin(const QString& address, QWidget* over);
