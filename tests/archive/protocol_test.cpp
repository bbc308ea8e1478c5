// The request texts, the list answer's lines and the result messages.
#include "archive/listanswer.h"
#include "archive/protocol.h"
#include "archive/resultcodes.h"
#include "core/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

TEST(ArchiveUrl, WritesThePortAlwaysAndBracketsIPv6Hosts)
{
    EXPECT_EQ(ArchiveUrl("archive", 80, "list"), "http://archive:80/list");
    EXPECT_EQ(ArchiveUrl("10.0.0.5", 8080, "video?sn=1&issue=2"), "http://10.0.0.5:8080/video?sn=1&issue=2");
    EXPECT_EQ(ArchiveUrl("::1", 81, "list"), "http://[::1]:81/list");
    EXPECT_EQ(ArchiveUrl("[::1]", 81, "list"), "http://[::1]:81/list");
    EXPECT_EQ(ArchiveUrl("archive", 443, "list", true), "https://archive:443/list");
    EXPECT_EQ(ArchiveUrl("::1", 8443, "list", true), "https://[::1]:8443/list");
}

TEST(TryParseServerAddress, TheFormsAUserTypes)
{
    const struct {
        const char* Text;
        bool Understood;
        const char* Host = "";
        int Port = 80;
    } cases[] = {
        {"archive.local", true, "archive.local"},
        {"10.0.0.7:8080", true, "10.0.0.7", 8080},
        {"[::1]:8080", true, "::1", 8080},
        {"[::1]", true, "::1"},
        {"::1", true, "::1"},
        {"fe80::1:81", true, "fe80::1:81"}, // bare: every colon belongs to the address
        {"", false},
        {":80", false},
        {"[]:80", false},
        {"[::1", false},
        {"[::1]80", false},
        {"[::1]:", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:+80", false},
        {"host:http", false},
        {"a host", false},
        {"a\thost", false},
        {"host/list", false},
        {"host?x", false},
        {"host#x", false},
        {"user@host", false},
        {"[user@::1]", false},
    };
    for (const auto& c : cases) {
        std::string host = "unchanged";
        int port = 80;
        EXPECT_EQ(TryParseServerAddress(c.Text, host, port), c.Understood) << c.Text;
        EXPECT_EQ(host, c.Understood ? c.Host : "unchanged") << c.Text;
        EXPECT_EQ(port, c.Port) << c.Text;
    }
}

TEST(TryParseServerAddress, AnHttpOrHttpsSchemeInFront)
{
    const struct {
        const char* Text;
        bool Understood;
        const char* Host = "";
        int Port = 80;
        bool Secure = false;
    } cases[] = {
        {"archive.local", true, "archive.local"},
        {"http://archive.local", true, "archive.local"},
        {"HTTP://archive.local:8080", true, "archive.local", 8080},
        {"https://archive.local", true, "archive.local", 443, true},
        {"Https://archive.local:8443", true, "archive.local", 8443, true},
        {"https://10.0.0.7:80", true, "10.0.0.7", 80, true},
        {"https://[::1]:8443", true, "::1", 8443, true},
        {"https://[::1]", true, "::1", 443, true},
        {"https://::1", true, "::1", 443, true},
        {"https://", false},
        {"http://", false},
        {"https://host/", false},
        {"https://host/list", false},
        {"https://host?x", false},
        {"https://user@host", false},
        {"https://user:secret@host", false},
        {"https://host:0", false},
        {"https://host:https", false},
        {"ftp://host", false},
        {"https:/host", false},
        {"http://https://host", false},
    };
    for (const auto& c : cases) {
        std::string host = "unchanged";
        int port = 80;
        bool secure = false;
        EXPECT_EQ(TryParseServerAddress(c.Text, host, port, secure), c.Understood) << c.Text;
        EXPECT_EQ(host, c.Understood ? c.Host : "unchanged") << c.Text;
        EXPECT_EQ(port, c.Port) << c.Text;
        EXPECT_EQ(secure, c.Secure) << c.Text;
    }
    // The form without a scheme refuses one as before.
    std::string host;
    int port = 80;
    EXPECT_FALSE(TryParseServerAddress("https://host", host, port));
}

TEST(ListQuery, ParametersInOrderEachOnlyWhenPresent)
{
    const TDateTime nov15 = EncodeDateTime(2007, 11, 15, 8, 0, 0);
    const TDateTime jan1 = EncodeDateTime(2007, 1, 1, 0, 0, 0);
    const struct {
        TDateTime Begin, End;
        int32_t SerialNumber;
        const char* Query;
    } cases[] = {
        {0, 0, -1, "list"},
        {0.5, -0.99, -1, "list"}, // whole-day part 0: not set
        {nov15, 0, -1, "list?begin=20071115080000"},
        {0, nov15, -1, "list?end=20071115080000"},
        {jan1, 0, -1, "list?begin=20070101000000"},
        {jan1, nov15 + 0.5, 0, "list?begin=20070101000000&end=20071115200000&sn=0"},
        {0, 0, 17, "list?sn=17"},
        {EncodeDateTime(1899, 12, 29, 6, 30, 5), 0, -1, "list?begin=18991229063005"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListQuery(c.Begin, c.End, c.SerialNumber), c.Query) << c.Query;
}

TEST(VideoQuery, BothNumbersAlwaysWritten)
{
    EXPECT_EQ(VideoQuery(12, 3), "video?sn=12&issue=3");
    EXPECT_EQ(VideoQuery(-1, -1), "video?sn=-1&issue=-1");
}

TEST(ArchiveTime, ReadsBackWhatItWritesAndRefusesOtherTexts)
{
    const TDateTime value = EncodeDateTime(2024, 2, 29, 23, 59, 58);
    TDateTime back = 0;
    ASSERT_TRUE(TryParseArchiveTime(ArchiveTimeText(value), back));
    EXPECT_EQ(ArchiveTimeText(back), "20240229235958");
    for (const char* bad : {"", "2024022923595", "202402292359580", "20230229000000", "20240101240000", "2024010100000x"})
        EXPECT_FALSE(TryParseArchiveTime(bad, back)) << bad;
}

TEST(ListAnswer, SplitsAtEveryKindOfBreak)
{
    const struct {
        std::string Text;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},              // a final break adds no line
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb", {"a", "", "b"}}, // two breaks in a row: an empty line between
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\nb\0c\r\nd"s, {"a", "b"}}, // a NUL ends the text
        {"\0a"s, {}},
        {"\xc2\xf5\xee\xe4|1\r\n", {"\xc2\xf5\xee\xe4|1"}}, // bytes stay as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitListAnswer(c.Text), c.Lines) << "text: " << c.Text;
}

TEST(ListAnswer, CountsEveryLineButHandsOnlyTheFirstOnes)
{
    const struct {
        std::string Text;
        size_t MaxLines;
        size_t Count;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", 2, 0, {}},
        {"a\r\nb\r\nc", 2, 3, {"a", "b"}},
        {"a\r\nb\r\nc", 0, 3, {}},
        {"a\r\nb\r\nc", 5, 3, {"a", "b", "c"}},
        {std::string(100000, '\n'), 1, 100000, {""}},
        {"a\nb\0c\n"s, 5, 2, {"a", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        const size_t count = ForEachListLine(c.Text, c.MaxLines, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(count, c.Count) << c.Text.substr(0, 20);
        EXPECT_EQ(lines, c.Lines) << c.Text.substr(0, 20);
    }
}

TEST(ListAnswer, TextInMemoryStartsAtTheStreamsPosition)
{
    TMemoryStream body;
    EXPECT_EQ(ListAnswerText(body), "");
    body.WriteString("skip\r\n1|2");
    body.SetPosition(6);
    EXPECT_EQ(ListAnswerText(body), "1|2");
    EXPECT_EQ(static_cast<const void*>(ListAnswerText(body).data()), static_cast<const void*>(body.Memory() + 6));
}

TEST(MemoryStream, TakeFromMovesTheBlockAndLeavesTheSourceEmpty)
{
    TMemoryStream source;
    source.WriteString("video bytes");
    TMemoryStream target;
    target.WriteString("old");
    target.TakeFrom(source);
    EXPECT_EQ(source.Size(), 0);
    EXPECT_EQ(source.Memory(), nullptr);
    EXPECT_EQ(target.Size(), 11);
    EXPECT_EQ(target.Position(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.Memory()), 11), "video bytes");
}

TEST(ListAnswer, ReadsTheStreamFromItsPosition)
{
    TMemoryStream body;
    body.WriteString("skip\r\n1|2\r\n3|4");
    body.SetPosition(6);
    EXPECT_EQ(ReadListAnswer(body), (std::vector<std::string>{"1|2", "3|4"}));
}

TEST(ResultMessages, EveryRowOfTheTable)
{
    const struct {
        int Code;
        const char* Text;
        TResultIcon Icon;
    } rows[] = {
        {400, "Неверный синтаксис запроса или некорректные значения параметров.", TResultIcon::Error},
        {401, "Требуется аутентификация пользователя или указаны неверные имя пользователя/пароль.", TResultIcon::Error},
        {404, "Ничего не найдено по запросу.", TResultIcon::Information},
        {408, "Таймаут при выполнении запроса.", TResultIcon::Error},
        {500, "Серверу не удалось выполнить запрос.", TResultIcon::Error},
        {203, "Сервер недоступен.", TResultIcon::Error},
        {302, "Сервер недоступен.", TResultIcon::Error},
        {-1, "Сервер недоступен.", TResultIcon::Error},
        {rrNoHttpLibrary, "Не загружается библиотека libcurl, через которую программа обращается к серверу.",
         TResultIcon::Error},
    };
    for (const auto& row : rows) {
        const auto message = RequestErrorMessage(kVideoRequestFailed, row.Code, 50);
        ASSERT_TRUE(message) << row.Code;
        EXPECT_EQ(message->Text, std::string("Не могу загрузить видеофрагмент!\n") + row.Text) << row.Code;
        EXPECT_EQ(message->Icon, row.Icon) << row.Code;
    }
    EXPECT_EQ(RequestErrorMessage(kListRequestFailed, 404, 50)->Text,
              "Не могу загрузить список видеофрагментов!\nНичего не найдено по запросу.");
    EXPECT_EQ(RequestErrorMessage("", 500, 50)->Text, "Серверу не удалось выполнить запрос.");
    EXPECT_FALSE(RequestErrorMessage(kListRequestFailed, -100, 50));
    EXPECT_FALSE(RequestErrorMessage(kListRequestFailed, -101, 50));
}

TEST(ResultMessages, ATlsFailureNamesItsReasonOnTheSecondLine)
{
    const struct {
        int Code;
        const char* Text;
    } rows[] = {
        {rrTlsUnknownAuthority, "Сертификат сервера выдан неизвестным центром сертификации."},
        {rrTlsWrongName, "Сертификат сервера выдан на другое имя."},
        {rrTlsExpired, "Срок действия сертификата сервера истёк или ещё не начался."},
        {rrTlsBadCertificate, "Сертификат сервера не прошёл проверку."},
        {rrTlsHandshake, "Не удалось установить защищённое соединение с сервером."},
        {rrTlsAuthorityFile, "Не удалось прочитать сертификаты центров сертификации."},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(IsTlsResult(row.Code));
        const auto message = RequestErrorMessage(kListRequestFailed, row.Code, 50);
        ASSERT_TRUE(message) << row.Code;
        EXPECT_EQ(message->Text, std::string("Не могу загрузить список видеофрагментов!\n") + row.Text);
        EXPECT_EQ(message->Icon, TResultIcon::Error);
    }
    for (const int code : {-101, -100, -109, -116, -200, 200, 404})
        EXPECT_FALSE(IsTlsResult(code)) << code;
}

TEST(ResultMessages, TheLimitWarningStandsAloneAndNamesTheLimit)
{
    const auto message = RequestErrorMessage(kListRequestFailed, -200, 50);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, "Превышено максимально допустимое число запрашиваемых видеофрагментов!\n"
                             "Будут загружены первые 50 фрагмент(а/ов).");
    EXPECT_EQ(message->Icon, TResultIcon::Warning);
    EXPECT_NE(RequestErrorMessage("", -200, 7)->Text.find("первые 7 фрагмент"), std::string::npos);
}
