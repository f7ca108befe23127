#pragma once

// The rules every cloud backend keeps, as one value-parameterised suite.
// A backend instantiates it with a factory of its own:
//   INSTANTIATE_TEST_SUITE_P(MyBackend, CloudConformance,
//                            ::testing::Values(CloudBackendFactory{"My", make}),
//                            cloudBackendName);

#include "platform/Clock.h"
#include "platform/cloud/CloudDatabase.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace tavlo::test {

// One backend under test: two devices on one store, and a way to remove a
// zone as a user would (outside the database's own calls).
class CloudBackendUnderTest {
public:
    virtual ~CloudBackendUnderTest() = default;
    virtual std::shared_ptr<cloud::CloudDatabase> deviceA() = 0;
    virtual std::shared_ptr<cloud::CloudDatabase> deviceB() = 0;
    virtual void removeZoneAsUser(const cloud::ZoneID& zone) = 0;
    // The clock the backend stamps dates with.
    virtual ManualClock& clock() = 0;
};

struct CloudBackendFactory {
    std::string name;
    std::function<std::unique_ptr<CloudBackendUnderTest>()> make;
    // The backend keeps every version and never refuses a save for its
    // change tag (the sync folder); else a save is conditional on the tag.
    bool keepsVersions = false;
};

inline void PrintTo(const CloudBackendFactory& factory, std::ostream* out)
{
    *out << factory.name;
}

inline std::string cloudBackendName(const ::testing::TestParamInfo<CloudBackendFactory>& info)
{
    return info.param.name;
}

class CloudConformance : public ::testing::TestWithParam<CloudBackendFactory> {
protected:
    void SetUp() override
    {
        backend = GetParam().make();
        a = backend->deviceA();
        b = backend->deviceB();
    }

    std::unique_ptr<CloudBackendUnderTest> backend;
    std::shared_ptr<cloud::CloudDatabase> a;
    std::shared_ptr<cloud::CloudDatabase> b;
};

}  // namespace tavlo::test
