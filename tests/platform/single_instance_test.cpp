/*
 * Lets two claimants of one key meet inside a single process: the first claim succeeds, the second
 * is refused, and the refusal reaches the first as a signal once events are processed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/single_instance.h"

TEST(SingleInstance, ASecondCopyRaisesTheFirstAndEnds)
{
    int argc = 1;
    char name[] = "platform_tests";
    char *argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is reused.
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    // The process id keeps test runs at the same time from claiming each other's key.
    const QString key = QStringLiteral("curavel-test-%1").arg(QCoreApplication::applicationPid());
    platform::SingleInstance first(key);
    ASSERT_TRUE(first.claim());
    int raised = 0;
    QObject::connect(&first, &platform::SingleInstance::raiseRequested, [&] { ++raised; });
    platform::SingleInstance second(key);
    EXPECT_FALSE(second.claim());
    // The wait ends after three seconds, so a missing signal fails the test and does not hang it.
    QElapsedTimer t;
    t.start();
    while (raised == 0 && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(raised, 1);
}
