#include "support/local_sync_server.h"
#include "support/qt_test_helpers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

using namespace tolva;

// The server that the synchronisation tests use must outlive a client that gives up on a held
// answer: releasing it afterwards answers nobody.
TEST(LocalSyncServerTest, AHeldAnswerIsReleasedAfterTheClientGaveUp)
{
    for (const bool destroyInstead : {false, true}) {
        SCOPED_TRACE(destroyInstead ? "server destroyed" : "answer released");
        auto server = std::make_unique<test::LocalSyncServer>();
        ASSERT_TRUE(server->listen());
        server->queue({.hold = true});
        QNetworkAccessManager network;
        QNetworkRequest request(server->url());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.post(request, QByteArray("{}"));
        ASSERT_TRUE(test::processUntil([&] { return server->holding(); }));
        reply->abort();
        reply->deleteLater();
        // The server sees the connection close and deletes it.
        for (int i = 0; i < 20; ++i) {
            test::processUntil([] { return false; }, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (destroyInstead)
            server.reset();
        else
            server->release();
        ASSERT_TRUE(!server || !server->holding());
    }
}
