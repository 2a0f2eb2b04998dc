// The instance socket's messages, in one process: a client thread talks to the server on the
// window thread.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/SingleInstance.h"

namespace qkal::app {
namespace {

// Sends `message` from another thread while this thread serves; returns the answer.
std::optional<QByteArray> ask(const QString& socket, const QByteArray& message) {
    auto answer = std::async(std::launch::async, [&] { return sendInstanceMessage(socket, message, 3000); });
    QElapsedTimer t;
    t.start();
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return answer.get();
}

TEST(InstanceProtocol, EachMessageIsAnsweredAndRaisesItsSignal) {
    QTemporaryDir dir;
    const QString socket = QDir(dir.path()).filePath(QStringLiteral("instance"));
    InstanceServer server;
    ASSERT_EQ(server.claim(socket, {}), InstanceServer::Claim::First) << server.errorString().toStdString();
    server.setStatusProvider([] { return QByteArray("visible=1 device=x loading=0"); });
    int shows = 0, closes = 0, reloads = 0;
    QObject::connect(&server, &InstanceServer::showRequested, [&] { ++shows; });
    QObject::connect(&server, &InstanceServer::closeRequested, [&] { ++closes; });
    QObject::connect(&server, &InstanceServer::reloadRequested, [&] { ++reloads; });

    EXPECT_EQ(ask(socket, "WAIT"), QByteArray("OK"));
    EXPECT_EQ(ask(socket, "RELOAD"), QByteArray("OK"));
    EXPECT_EQ(ask(socket, "RELOAD"), QByteArray("OK"));
    EXPECT_EQ(ask(socket, "STATUS"), QByteArray("visible=1 device=x loading=0"));
    EXPECT_EQ(ask(socket, "wait"), QByteArray("UNKNOWN"));  // the protocol's words are exact
    EXPECT_EQ(ask(socket, "CLOSE"), QByteArray("OK"));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(closes, 1);

    // A second claim on the same socket finds the running server (and sends its message).
    InstanceServer second;
    auto claimed = std::async(std::launch::async, [&] { return second.claim(socket, "WAIT"); });
    QElapsedTimer t;
    t.start();
    while (claimed.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(claimed.get(), InstanceServer::Claim::Running);
    EXPECT_EQ(shows, 2);
}

TEST(InstanceProtocol, AnOverlongLineIsDroppedWithoutAnAction) {
    QTemporaryDir dir;
    const QString socket = QDir(dir.path()).filePath(QStringLiteral("instance"));
    InstanceServer server;
    ASSERT_EQ(server.claim(socket, {}), InstanceServer::Claim::First);
    int any = 0;
    QObject::connect(&server, &InstanceServer::closeRequested, [&] { ++any; });
    EXPECT_FALSE(ask(socket, QByteArray(100000, 'C')).has_value());
    EXPECT_EQ(any, 0);
    EXPECT_EQ(ask(socket, "CLOSE"), QByteArray("OK"));  // still serving
    EXPECT_EQ(any, 1);
}

}  // namespace
}  // namespace qkal::app
