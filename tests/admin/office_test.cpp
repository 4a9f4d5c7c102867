#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "admin/login.h"
#include "admin/office.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"
#include "store/sharecheck.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

struct Office : ::testing::Test {
    void SetUp() override
    {
        base = fs::path(tmp.path().toStdString());
        root = base / "appraiser";
        config = base / "config";
        ASSERT_TRUE(store::install(root).ok());
    }
    // Every file below folder with its bytes, by relative path.
    static std::map<std::string, std::string> contents(const fs::path &folder)
    {
        std::map<std::string, std::string> out;
        for (const auto &e : fs::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            out[e.path().lexically_relative(folder).string()] = {std::istreambuf_iterator<char>(in), {}};
        }
        return out;
    }
    QTemporaryDir tmp;
    fs::path base, root, config;
};

}  // namespace

// The copy is the data folder byte for byte, its tables open and verify, the
// old folder is left as it was, and the start-up then finds the new location.
TEST_F(Office, CopiesTheDataFolderWholeAndTheLocationLeadsThere)
{
    const fs::path to = base / "share" / "appraisals";
    const auto before = contents(root);
    std::uintmax_t last = 0, total = 0;
    ASSERT_TRUE(
        admin::copyDataFolder(root, to, [&](std::uintmax_t done, std::uintmax_t all, const QString &) {
            EXPECT_GE(done, last);
            last = done;
            total = all;
            return true;
        }).ok());
    EXPECT_EQ(last, total);
    EXPECT_EQ(contents(to), before);
    EXPECT_EQ(contents(root), before);
    for (const auto &e : fs::directory_iterator(to))
        EXPECT_NE(e.path().filename().string().rfind(".curavel-copy", 0), 0u) << "staging left behind";

    ASSERT_TRUE(admin::setLocation(config, to).ok());
    auto l = admin::readLocation(config);
    ASSERT_TRUE(l.ok());
    EXPECT_TRUE(l->configured);
    EXPECT_EQ(l->location, QString::fromStdString(to.string()) + QLatin1Char('/'));
    const auto where = store::resolveDataFolder(config, base / "Documents");
    EXPECT_EQ(where.outcome, store::DataFolderResult::Outcome::Network);
    EXPECT_EQ(where.folder, to);
}

// Refusals come before anything is written: over an existing data folder, into
// the data folder itself, from a folder that holds none, or while another
// program has a table open; a refused copy leaves nothing behind.
TEST_F(Office, ACopyThatCannotBeMadeWritesNothing)
{
    const fs::path existing = base / "existing";
    fs::create_directories(existing / "sample");
    const struct {
        const char *what;
        fs::path from, to;
        xbase::Err code;
    } cases[] = {
        {"over a data folder", root, existing, xbase::Err::FileExists},
        {"into itself", root, root / "copy", xbase::Err::InvalidArgument},
        {"the folder itself", root, root, xbase::Err::InvalidArgument},
        {"no data there", base / "nothing", base / "new", xbase::Err::FileNotFound},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto st = admin::copyDataFolder(c.from, c.to);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().code, c.code) << st.error().message;
    }
    EXPECT_FALSE(fs::exists(base / "new"));
    EXPECT_FALSE(fs::exists(root / "copy"));
    EXPECT_EQ(std::distance(fs::directory_iterator(existing), {}), 1);

    // Another program holds a table of the Sample: the copy stops and takes its files back.
    auto held = xbase::Table::open(root / "sample" / "object.dbf", xbase::OpenMode::Shared);
    ASSERT_TRUE(held.ok());
    auto st = admin::copyDataFolder(root, base / "busy");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().code, xbase::Err::InUseByAnother);
    EXPECT_NE(st.error().message.find("object.dbf"), std::string::npos) << st.error().message;
    EXPECT_FALSE(fs::exists(base / "busy"));
}

// Multi-user mode is never switched on without an administrator who can sign
// in; on, it names the data folder in the configuration table; off keeps the logins.
TEST_F(Office, MultiUserModeNeedsAnAdministratorAndCanBeSwitchedOff)
{
    auto st = admin::enableMultiUser(root, config);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(QString::fromStdString(st.error().message), admin::kMultiUserNeedsAdministrator);
    EXPECT_FALSE(admin::modeState(root)->multi);
    EXPECT_FALSE(fs::exists(config / "network.dbf"));

    ASSERT_TRUE(admin::addAccount(root / "sharedfiles", true, "pat", "opal", false).ok());
    EXPECT_FALSE(admin::enableMultiUser(root, config).ok()) << "an account without the right is not enough";
    ASSERT_TRUE(admin::addAccount(root / "sharedfiles", true, "boss", "garnet", true).ok());
    ASSERT_TRUE(admin::enableMultiUser(root, config).ok());
    auto on = admin::modeState(root);
    ASSERT_TRUE(on.ok());
    EXPECT_TRUE(on->multi);
    EXPECT_TRUE(on->uselog);
    EXPECT_EQ(on->administrators, 1);
    EXPECT_EQ(store::resolveDataFolder(config, base).folder, root);

    ASSERT_TRUE(admin::disableMultiUser(root).ok());
    auto off = admin::modeState(root);
    EXPECT_FALSE(off->multi);
    EXPECT_TRUE(off->uselog);
    EXPECT_TRUE(admin::readLocation(config)->configured);
}

// Only mount options known to keep locks on one computer make a share unfit;
// the deepest mount holding the folder decides.
TEST(ShareCheck, MountOptionsThatKeepLocksLocalAreNamed)
{
    QTemporaryDir tmp;
    const fs::path mounts = fs::path(tmp.path().toStdString()) / "mounts";
    const struct {
        const char *line;
        bool honoured;
        const char *fix;  // a word the fix names
    } cases[] = {
        {"//srv/office /mnt/office cifs rw,vers=3.1.1,cache=strict 0 0", true, ""},
        {"//srv/office /mnt/office cifs rw,vers=3.1.1,nobrl 0 0", false, "nobrl"},
        {"srv:/export /mnt/office nfs4 rw,vers=4.2,local_lock=none 0 0", true, ""},
        {"srv:/export /mnt/office nfs rw,vers=3,local_lock=all 0 0", false, "local_lock=none"},
        {"srv:/export /mnt/office nfs rw,vers=3,nolock 0 0", false, "nolock"},
        {"srv:/export /mnt/office fuse.sshfs rw,user_id=0 0 0", false, "SMB"},
        {"/dev/sda1 /mnt/office ext4 rw,relatime 0 0", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        QFile f(QString::fromStdString(mounts.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("/dev/root / ext4 rw 0 0\n/dev/sdb1 /mnt ext4 rw 0 0\n");
        f.write(c.line);
        f.write("\n/dev/sdc1 /mnt/office\\040other ext4 rw 0 0\n");
        f.close();
        const store::ShareCheck s = store::judgeMount("/mnt/office/appraiser", mounts);
        EXPECT_EQ(s.honoured, c.honoured);
        EXPECT_EQ(s.mountPoint, QStringLiteral("/mnt/office"));
        if (!c.honoured) {
            EXPECT_TRUE(s.fix.contains(QLatin1String(c.fix))) << s.fix.toStdString();
            EXPECT_TRUE(
                s.message("/mnt/office/appraiser")
                    .startsWith(QStringLiteral("The data folder /mnt/office/appraiser does not honour "
                                               "record locks between programs")));
        }
    }
    // A blank in the mount point is written \040 in the table.
    EXPECT_EQ(store::judgeMount("/mnt/office other/x", mounts).mountPoint,
              QStringLiteral("/mnt/office other"));
}

// On a local disk a child process is refused the lock this one holds, and the
// scratch file is gone afterwards.
TEST(ShareCheck, ALocalFolderKeepsLocksBetweenProcesses)
{
    QTemporaryDir tmp;
    const fs::path folder(tmp.path().toStdString());
    const store::ShareCheck s = store::checkShare(folder);
    EXPECT_TRUE(s.honoured) << s.problem.toStdString();
    EXPECT_TRUE(s.message(folder).isEmpty());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 0);
}
