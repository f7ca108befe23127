/*
 * Fills a byte array from a generator seeded by the caller, so equal length and seed repeat the
 * bytes.
 */
#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace tavlo::test {

// Reproducible incompressible bytes.
inline QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out)
        c = static_cast<char>(gen.bounded(256));
    return out;
}

}  // namespace tavlo::test
