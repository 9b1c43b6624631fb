// The device over loopback sockets: what it answers on its ports, and what it sends to the NCS.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "MosWire.h"
#include "workstation/TempFolder.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/mos/MosDevice.h"

using namespace std::chrono_literals;
using namespace workstation;
using namespace workstation::library;
using namespace workstation::mos;
using moswire::Client;

namespace {

// Left open after the messageID tag, so that Message can put the number in and close it.
constexpr const char* kHeader = "<mos><mosID>TGEDIT.MOS</mosID><ncsID>NCS.TEST</ncsID><messageID>";

// Gives the message as plain text; moswire::Bytes or SendText puts it into the form that goes over
// the socket.
std::string Message(int id, const std::string& body)
{
    return std::string(kHeader) + std::to_string(id) + "</messageID>" + body + "</mos>";
}

// What is missing comes back as text in parentheses, so a failed comparison shows whether the
// message or only the element was absent, and a test may pass an unanswered read straight in.
std::string Field(const std::optional<std::string>& message, const std::string& name)
{
    if (!message)
        return "(no message)";
    const auto element = moswire::Find(*message, name);
    return element ? element->Trimmed() : "(no " + name + ")";
}

class MosDeviceTest : public ::testing::Test {
protected:
    // Each test begins with a running device on the default limits; a test that needs others calls
    // Start again.
    void SetUp() override { Start(); }

    void Start(std::size_t longest = 64 * 1024, std::vector<std::string> allowed = {})
    {
        // The old device goes first, as it holds a reference to the library and a pointer to the
        // log. The library is made only once and outlives a restart.
        m_device.reset();
        if (!m_library)
            m_library = std::make_unique<SqliteLibraryStore>(m_folder / "library.db", DemoLibraryClips);
        MosDeviceOptions options;
        options.identity = {"TGEDIT.MOS", "NCS.TEST"};
        options.ncsHost = "127.0.0.1";
        options.ncsPorts = {static_cast<std::uint16_t>(m_ncs.LowerPort()),
                            static_cast<std::uint16_t>(m_ncs.UpperPort()), 0};
        options.listenAddress = "127.0.0.1";
        // Port 0 lets the system choose a free port, so tests running side by side don't collide.
        // The real numbers are known only once the device is up, and Lower reads them from it.
        options.ports = {0, 0, 0};
        options.allowedPeers = std::move(allowed);
        options.heartbeat = 500ms;
        options.longestMessageBytes = longest;
        options.log = &m_log;
        m_device = std::make_unique<MosDevice>(*m_library, options);
    }

    int Lower() const { return m_device->Ports().lower; }

    // ADD_FAILURE marks the test failed but doesn't end it, so the caller goes on with a default
    // ClipInfo.
    ClipInfo ClipNamed(const std::string& name) const
    {
        for (const ClipInfo& clip : m_library->ListClips())
            if (clip.name == name)
                return clip;
        ADD_FAILURE() << "no clip " << name;
        return {};
    }

    // The order matters: members are destroyed from the last to the first, so the device stops
    // before the log, the library, the NCS ports and the folder that it or the library still uses.
    TempFolder m_folder;
    moswire::NcsPorts m_ncs;
    std::unique_ptr<SqliteLibraryStore> m_library;
    std::ostringstream m_log;
    std::unique_ptr<MosDevice> m_device;
};

}  // namespace

TEST_F(MosDeviceTest, AMessageSplitAtAnOddByteIsAnswered)
{
    Client client(Lower());
    const std::string bytes = moswire::Bytes(Message(11, "<heartbeat/>"));
    // A character takes two bytes on the wire, so 37 bytes are 18 characters and half of the next
    // one.
    ASSERT_TRUE(client.Send(bytes.substr(0, 37)));
    // The pause makes it likely that the device reads the first part by itself; sent back to back,
    // TCP may deliver both parts together.
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(client.Send(bytes.substr(37)));
    const auto answer = client.Read();
    EXPECT_EQ("11", Field(answer, "messageID"));
    EXPECT_TRUE(moswire::Find(answer.value_or(""), "heartbeat"));
}

TEST_F(MosDeviceTest, TwoMessagesInOneWriteAreBothAnsweredInOrder)
{
    Client client(Lower());
    // The line feed between the messages belongs to neither and has to be skipped.
    ASSERT_TRUE(client.Send(moswire::Bytes(Message(1, "<heartbeat/>") + "\n" + Message(2, "<reqMachInfo/>"))));
    const auto first = client.Read();
    const auto second = client.Read();
    EXPECT_EQ("1", Field(first, "messageID"));
    EXPECT_EQ("2", Field(second, "messageID"));
    EXPECT_EQ("TGEDIT.MOS", Field(second, "ID"));
    // mosProfile occurs several times, told apart by its number attribute, so the raw text is
    // searched rather than the first element of that name.
    EXPECT_NE(std::string::npos, second.value_or("").find("<mosProfile number=\"1\">YES</mosProfile>"));
    EXPECT_NE(std::string::npos, second.value_or("").find("<mosProfile number=\"3\">NO</mosProfile>"));
}

TEST_F(MosDeviceTest, RefusalsNameWhyAndKeepTheConnection)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;  // in statusDescription
    };
    // The cases fail at different stages: the DOCTYPE is refused before its entity can matter, the
    // mismatched tags fail in parsing, and the last three are well formed but name IDs, an object
    // or a request that the device doesn't serve. Each one ends in a closing mos tag, so the next
    // message starts cleanly.
    const Case cases[] = {
        {"a DOCTYPE",
         moswire::Bytes("<!DOCTYPE mos [<!ENTITY x \"xxxxxxxx\">]>" +
                        Message(3, "<mosReqObj><objID>&x;</objID></mosReqObj>")),
         "refused: "},
        {"a malformed message", moswire::Bytes(Message(4, "<mosReqObj><objID>1</mosReqObj>")), "malformed message"},
        {"an unknown pair of IDs",
         moswire::Bytes("<mos><mosID>TGEDIT.MOS</mosID><ncsID>OTHER</ncsID><messageID>5</messageID><heartbeat/></mos>"),
         "unknown mosID/ncsID"},
        {"an unknown object", moswire::Bytes(Message(6, "<mosReqObj><objID>nothing</objID></mosReqObj>")),
         "unknown object"},
        {"an unknown message", moswire::Bytes(Message(7, "<mosReqObjList/>")), "not supported"},
    };
    // One connection serves all the cases, so a refusal that closed it would fail the next send or
    // read.
    Client client(Lower());
    for (const Case& c : cases) {
        ASSERT_TRUE(client.Send(c.bytes)) << c.what;
        const auto answer = client.Read();
        EXPECT_EQ("NACK", Field(answer, "status")) << c.what;
        EXPECT_NE(std::string::npos, Field(answer, "statusDescription").find(c.why))
            << c.what << ": " << answer.value_or("");
    }
    // Still served.
    ASSERT_TRUE(client.SendText(Message(8, "<heartbeat/>")));
    EXPECT_EQ("8", Field(client.Read(), "messageID"));
}

TEST_F(MosDeviceTest, TheHeaderIsTakenInEitherOrderAndExtensionsAreSkipped)
{
    Client client(Lower());
    const ClipInfo clip = ClipNamed("Harbour interview");
    // The values are swapped along with the order: here ncsID holds the device's ID and mosID the
    // NCS's. The device has to accept the pair either way round, and to pass over unknown elements
    // both beside the request and inside it.
    ASSERT_TRUE(
        client.SendText("<mos><ncsID>TGEDIT.MOS</ncsID><mosID>NCS.TEST</mosID><messageID>9</messageID>"
                        "<vendorExtension><x/></vendorExtension><mosReqObj><objID>" +
                        clip.guid + "</objID><future/></mosReqObj></mos>"));
    const auto answer = client.Read();
    EXPECT_EQ(clip.guid, Field(answer, "objID"));
    EXPECT_EQ("29.97", Field(answer, "objTB"));
    // objDur counts frames, not seconds; objTB gives the rate they are counted at.
    EXPECT_EQ(std::to_string(clip.lengthFrames), Field(answer, "objDur"));
    EXPECT_EQ("VIDEO", Field(answer, "objType"));
}

TEST_F(MosDeviceTest, AnOverlongMessageIsRefusedAndTheConnectionClosed)
{
    Client client(Lower());
    ASSERT_TRUE(client.SendText(Message(1, "<heartbeat/>")));
    EXPECT_EQ("1", Field(client.Read(), "messageID"));
    // The bound is in bytes: 40000 characters are 80000 bytes on the wire, over the default of
    // 65536, though the same text in UTF-8 would fit.
    const std::string longer = Message(2, "<mosReqObj><objID>" + std::string(40000, 'x') + "</objID></mosReqObj>");
    // The result is not checked, because the device may refuse and close before the whole message
    // is written.
    client.SendText(longer);
    const auto refusal = client.Read();
    EXPECT_EQ("NACK", Field(refusal, "status"));
    EXPECT_NE(std::string::npos, Field(refusal, "statusDescription").find("longer than"));
    EXPECT_TRUE(client.ClosedByDevice());
    // Another connection is served.
    Client again(Lower());
    ASSERT_TRUE(again.SendText(Message(3, "<heartbeat/>")));
    EXPECT_EQ("3", Field(again.Read(), "messageID"));
}

TEST_F(MosDeviceTest, OnlyTheNcsAddressesMayConnect)
{
    Start(64 * 1024, {"127.0.0.2"});
    Client client(Lower());
    // The send may fail if the device has already closed the connection; only the closing counts.
    client.SendText(Message(1, "<heartbeat/>"));
    EXPECT_TRUE(client.ClosedByDevice());
    EXPECT_NE(std::string::npos, m_log.str().find("not the NCS's address"));
}

TEST_F(MosDeviceTest, ASaveReachesTheNcsAsAnUpdatedObject)
{
    const ClipInfo clip = ClipNamed("Harbour interview");
    // The clip's lock is taken before the save, as an editor would do.
    ASSERT_TRUE(m_library->AcquireLock(clip.guid));
    ASSERT_TRUE(m_library->SaveAttributes(clip.guid, {{kLogAttributeKey, u""}}));
    // Waiting for the next revision picks out the message this save caused, and not an earlier one
    // about the same clip.
    const auto sent = m_ncs.WaitFor("<objRev>" + std::to_string(clip.revision + 1) + "</objRev>");
    ASSERT_TRUE(sent) << m_log.str();
    EXPECT_EQ(clip.guid, Field(sent, "objID"));
    EXPECT_EQ("UPDATED", Field(sent, "status"));
    EXPECT_EQ("162000", Field(sent, "objDur"));
    EXPECT_EQ("29.97", Field(sent, "objTB"));
}

TEST_F(MosDeviceTest, AnAddedClipGoesOutNew)
{
    ClipRecord record;
    record.info.name = "新到素材";
    record.info.lengthFrames = 100;
    record.info.videoStandard = kStandardPal25;
    record.info.audioChannels = 2;
    // With no media classes and two audio channels the object goes out as AUDIO, not VIDEO.
    record.info.mediaClasses = 0;
    const ClipInfo added = m_library->AddClip(record);
    // The guid is known only from the record AddClip returns, so that is what the wait looks for.
    const auto sent = m_ncs.WaitFor(added.guid);
    ASSERT_TRUE(sent) << m_log.str();
    EXPECT_EQ("NEW", Field(sent, "status"));
    EXPECT_EQ("AUDIO", Field(sent, "objType"));
    // The Chinese name shows that the slug survives the conversion to the wire's encoding and
    // back.
    EXPECT_EQ("新到素材", Field(sent, "objSlug"));
}

TEST_F(MosDeviceTest, MosReqAllListsEveryClipOnceOnTheLowerPort)
{
    Client client(Lower());
    ASSERT_TRUE(client.SendText(Message(21, "<mosReqAll><pause>0</pause></mosReqAll>")));
    // The ACK comes back on the connection that asked; the list itself is sent over the device's
    // own connection to the NCS, so it is awaited on m_ncs.
    EXPECT_EQ("ACK", Field(client.Read(), "status"));
    const auto list = m_ncs.WaitFor("<mosListAll>");
    ASSERT_TRUE(list) << m_log.str();
    for (const ClipInfo& clip : m_library->ListClips()) {
        const auto first = list->find("<objID>" + clip.guid + "</objID>");
        EXPECT_NE(std::string::npos, first) << clip.name;
        // The second search starts just past the first hit. If there was no hit, npos + 1 wraps to
        // 0 and the search covers the whole list again, so only the first check fails.
        EXPECT_EQ(std::string::npos, list->find("<objID>" + clip.guid + "</objID>", first + 1)) << clip.name;
    }
}

TEST_F(MosDeviceTest, ChangesWhileTheNcsIsAwayGoOutOnceItIsBack)
{
    const ClipInfo clip = ClipNamed("Archive film reel");
    // The device's connections drop; saves meanwhile are kept and sent on the next connection.
    m_ncs.Drop();
    ASSERT_TRUE(m_library->AcquireLock(clip.guid));
    // Each save writes a different text, "a", "b" and "c", and raises the revision by one.
    for (int save = 0; save < 3; ++save)
        ASSERT_TRUE(m_library->SaveAttributes(clip.guid, {{kLogAttributeKey, std::u16string(1, u'a' + save)}}));
    // Only the last state is awaited, so the test doesn't demand that revisions 1 and 2 go out
    // too. The longer limit leaves the device time to connect again.
    const auto sent = m_ncs.WaitFor("<objRev>3</objRev>", 10s);
    ASSERT_TRUE(sent) << m_log.str();
    EXPECT_EQ("24", Field(sent, "objTB"));
}
