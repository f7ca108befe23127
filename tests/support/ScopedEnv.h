#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tavlo::test {

// Remembers an environment variable and puts it back as it was (set or not)
// when it goes, whatever the test did to it meanwhile.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name)
        : name_(name), previous_(qgetenv(name)), hadPrevious_(qEnvironmentVariableIsSet(name))
    {
    }
    ~ScopedEnv()
    {
        if (hadPrevious_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray previous_;
    bool hadPrevious_;
};

}  // namespace tavlo::test
