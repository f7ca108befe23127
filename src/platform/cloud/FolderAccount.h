#pragma once

#include "platform/cloud/FolderIo.h"

#include <QString>
#include <QStringList>

// The account a sync folder holds. No file is written by two computers, the
// account's neither: each computer that starts the account writes one of its
// own, accounts/<id>.json (and account.json when there is none, which
// versions before these files read). Two computers that both start it while
// cut off from each other leave two; once both files are in a copy, every
// computer takes the least id as the account and the others as names it
// also went by, whatever the file-sync tool made of account.json.
namespace tavlo::cloud::FolderAccount {

struct Found {
    enum class State { none, unreadable, found };
    State state = State::none;
    QString id;           // the least of the ids
    QStringList aliases;  // the other ids, ordered
};

// Reads account.json and accounts/. `unreadable` when no file names an id
// and account.json is there, but cannot be read or understood.
Found read(FolderIo& io, const QString& root);
// Whether the folder holds an account's file, readable or not: only a
// folder without one becomes a new account.
bool holdsAccount(FolderIo& io, const QString& root);
// Starts the account `id` in `root`: its own file, then account.json when
// none is there. 0 or errno.
int start(FolderIo& io, const QString& root, const QString& id);

}  // namespace tavlo::cloud::FolderAccount
