#pragma once
// Every test class of a test executable registers itself with CORVANE_TEST(Class); the shared
// main() in TestRegistry.cpp runs them all in one QApplication and fails when any fails.
#include <QObject>
#include <functional>

namespace testsupport {
int registerTest(const char* name, std::function<QObject*()> factory);
}

#define CORVANE_TEST(Class)                                                                        \
    static const int corvaneTestRegistration_##Class =                                             \
        ::testsupport::registerTest(#Class, [] { return static_cast<QObject*>(new Class); });
