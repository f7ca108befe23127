#pragma once

#include "db/DatabaseValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>

namespace tavlo {

class Connection;

// Statements that name many session ids in one IN list. Each call of `each`
// gets one chunk of `ids`, in order: its "?,?,…" placeholders and the ids as
// arguments. A chunk holds at most 500 ids, fewer when the connection allows
// fewer host parameters. Runs inside whatever transaction the caller holds;
// an empty list runs nothing.
void forEachIdChunk(const QList<QUuid>& ids, Connection& db,
                    const std::function<void(const QString& placeholders, const StatementArguments& arguments)>& each);

// The texts that are session ids, in order; any other text is left out.
QList<QUuid> sessionIdsOf(const QStringList& texts);

}  // namespace tavlo
