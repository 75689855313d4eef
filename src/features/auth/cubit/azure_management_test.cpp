// The Azure management sign-in of the guest-access window against a local token endpoint.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "features/auth/config/auth_configs.h"
#include "features/auth/cubit/auth_cubit.h"
#include "support/test_program.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// A token endpoint on 127.0.0.1 that keeps each request's form and answers with a fixed body.
class FakeTokenEndpoint {
public:
    // Accepts connections on the test's own event loop, so requests are answered only while that
    // loop runs. The inner loop empties the queue, as one signal may stand for several waiting
    // connections.
    FakeTokenEndpoint() {
        // Port 0 lets the system pick a free port, which address() then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // With the socket as context, the connection ends when the socket is destroyed.
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { onData(socket); });
            }
        });
    }
    QString address(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Public so that a test can swap the body before it sends a request.
    QByteArray answer = R"({"access_token":"azure-token","token_type":"Bearer"})";
    QList<QUrlQuery> forms;
    QStringList paths;

private:
    void onData(QTcpSocket* socket) {
        // A request may arrive in several pieces, so each socket collects its bytes until the
        // request is complete.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // The blank line that ends the headers has not come yet; the next readyRead continues.
        if (end < 0) return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        // "content-length:" has 15 characters, so mid(15) leaves the value, and trimmed() drops
        // the space and the '\r' that splitting at '\n' leaves behind: "Content-Length: 42\r"
        // gives 42.
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 covers the blank-line separator "\r\n\r\n". With headers ending at 100 and a body
        // of 42 bytes, the request is complete at 146 bytes.
        if (buffer.size() < end + 4 + length) return;
        // The second word of the request line is the path: "POST /token HTTP/1.1" gives "/token".
        paths << QString::fromLatin1(head.split(' ').value(1));
        // Form encoding may write a space as '+', which QUrlQuery keeps as a plus sign, so it is
        // turned into "%20" first.
        forms << QUrlQuery(QString::fromUtf8(buffer.mid(end + 4, length).replace('+', "%20")));
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
            "Content-Length: " +
            QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        // Closes only after the pending answer has been written.
        socket->disconnectFromHost();
        // This ends the life of the `buffer` reference, so nothing after it may use the reference.
        buffers_.remove(socket);
    }
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// Runs the program's AuthCubit with the identity address and client ids overridden, so that token
// requests end at the local endpoint. The settings are shared by the whole process, which is why
// each test clears them again.
class AzureManagementTest : public testing::Test {
protected:
    void SetUp() override {
        auto& s = ServiceSettings::instance();
        s.setOverride(AuthSetting::microsoftIdentity, endpoint.address(QString()));
        s.setOverride(AuthSetting::microsoftClientId, QStringLiteral("ms-client"));
        s.setOverride(AuthSetting::azureManagementClientId, QStringLiteral("azure-client"));
        s.setOverride(AuthSetting::azureManagementResource,
                      QStringLiteral("https://management.example.test"));
        s.setOverride(AuthSetting::redirectUri, QStringLiteral("http://localhost:8080"));
        // Built after the overrides, so that the program sees them from its start.
        program = std::make_unique<test::TestProgram>(clock);
        auth = &program->services.get<AuthCubit>();
    }
    void TearDown() override {
        // The program goes while the overrides still stand; `auth` points into it and is not to be
        // used afterwards.
        program.reset();
        ServiceSettings::instance().clearOverrides();
    }

    FakeTokenEndpoint endpoint;
    SystemClock clock;
    std::unique_ptr<test::TestProgram> program;
    AuthCubit* auth = nullptr;
};

}  // namespace

// Follows one sign-in from address to redirect to token, then runs the administrator exchange
// against the same endpoint.
TEST_F(AzureManagementTest, ImpersonationAddressCodeAndExchange) {
    TenantInfo connection;
    connection.tenantId = QStringLiteral("t-1");
    connection.login = QStringLiteral("anna@contoso.test");
    const QString address = auth->impersonationAuthUrl(connection);
    const QUrl url(address);
    EXPECT_EQ(url.path(), QStringLiteral("/common/oauth2/v2.0/authorize"));
    // Compared as raw text, which also fixes the parameter order and shows that the colons and
    // slashes stay unescaped.
    EXPECT_TRUE(address.contains(QStringLiteral(
        "?client_id=azure-client&response_type=code&redirect_uri=http://localhost:8080"
        "&response_mode=query&scope=https://management.example.test/user_impersonation"
        "&prompt=login&login_hint=anna@contoso.test&state=")));
    const QUrlQuery query(url);
    const QString state = query.queryItemValue(QStringLiteral("state"));
    EXPECT_EQ(state.size(), 43);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")),
              QStringLiteral("S256"));

    // Only a redirect with this address's state gives the code.
    const auto redirect = [](const QString& q) {
        return QUrl(QStringLiteral("http://localhost:8080/?") + q);
    };
    // A missing state is refused just like a wrong one.
    EXPECT_FALSE(auth->impersonationCode(redirect(QStringLiteral("code=c1"))));
    EXPECT_FALSE(auth->impersonationCode(redirect(QStringLiteral("code=c1&state=other"))));
    EXPECT_EQ(auth->impersonationCode(redirect(QStringLiteral("code=c1&state=") + state)),
              QStringLiteral("c1"));
    // A new address, a new state.
    const QString second = QUrlQuery(QUrl(auth->impersonationAuthUrl(connection)))
                               .queryItemValue(QStringLiteral("state"));
    EXPECT_NE(second, state);
    // The redirect accepted a moment ago is now refused, because the second address replaced the
    // state.
    EXPECT_FALSE(auth->impersonationCode(redirect(QStringLiteral("code=c1&state=") + state)));

    BaseAuthConfig config = AuthConfigs::sharePoint();
    // Only the token endpoint is redirected. The configuration is SharePoint's, yet the form below
    // must carry the Azure client id and scope.
    config.tokenEndpoint = endpoint.address(QStringLiteral("/common/oauth2/v2.0/token"));
    EXPECT_EQ(runTask(auth->codeOnlyLogin(QStringLiteral("c1"), config)),
              QStringLiteral("azure-token"));
    // A fatal check, since the next line would index an empty list.
    ASSERT_EQ(endpoint.forms.size(), 1);
    const QUrlQuery& form = endpoint.forms[0];
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id")), QStringLiteral("azure-client"));
    // Fully decoded, because the default decoding may leave some percent escapes in the value.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("https://management.example.test/user_impersonation"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("c1"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              QStringLiteral("http://localhost:8080"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")),
              QStringLiteral("authorization_code"));
    // 43 characters is the shortest verifier PKCE permits; an exchange without one would give 0
    // here.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code_verifier")).size(), 43);

    // The administrator exchange uses the built-in "SP" configuration.
    EXPECT_EQ(runTask(auth->codeOnlyLoginAdmin(QStringLiteral("c2"))),
              QStringLiteral("azure-token"));
    ASSERT_EQ(endpoint.paths.size(), 2);
    EXPECT_EQ(endpoint.paths[1], QStringLiteral("/common/oauth2/v2.0/token"));
    EXPECT_EQ(endpoint.forms[1].queryItemValue(QStringLiteral("client_id")),
              QStringLiteral("ms-client"));
    // Only the start of the scope is fixed, and the space in it depends on the endpoint's '+'
    // handling.
    EXPECT_TRUE(endpoint.forms[1]
                    .queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("user.read offline_access")));
}

// Covers a body that is no JSON, JSON without the field, and a field that is a number instead of
// text; each has to throw.
TEST_F(AzureManagementTest, AnswersWithoutAccessTokenFail) {
    BaseAuthConfig config = AuthConfigs::sharePoint();
    config.tokenEndpoint = endpoint.address(QStringLiteral("/token"));
    for (const QByteArray& body :
         {QByteArray("not json"), QByteArray(R"({"error":"invalid_grant"})"),
          QByteArray(R"({"access_token":5})")}) {
        endpoint.answer = body;
        // The body is printed on failure to show which case it was.
        EXPECT_ANY_THROW(runTask(auth->codeOnlyLogin(QStringLiteral("c"), config))) << body.data();
    }
}
