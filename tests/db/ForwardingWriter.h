#pragma once

#include "db/DatabaseWriter.h"

#include <QString>
#include <memory>
#include <utility>

namespace tavlo::test {

// Forwards everything to a real pool, so a test can wrap one step.
class ForwardingWriter : public DatabaseWriter {
public:
    explicit ForwardingWriter(std::shared_ptr<DatabaseWriter> inner) : inner_(std::move(inner)) {}
    bool isFileBacked() const override { return inner_->isFileBacked(); }
    QString path() const override { return inner_->path(); }
    void backup(Connection& destination) override { inner_->backup(destination); }

protected:
    void runWrite(const Body& body, bool inTransaction) override
    {
        if (inTransaction)
            inner_->write(body);
        else
            inner_->writeWithoutTransaction(body);
    }
    void runRead(const Body& body) override { inner_->read(body); }

    std::shared_ptr<DatabaseWriter> inner_;
};

}  // namespace tavlo::test
