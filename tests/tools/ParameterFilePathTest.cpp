// The path rule of the parameter file: the drawings folder from the "LonWorks Path", the elements of the
// object name, the safe-name checks and the progress mark where a failing rule ends.
#include "tools/ParameterFilePath.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// One row of the table: the inputs, the expected path and the mark where the rule stops;
// subnetFails makes the subnet lookup throw.
struct Case
{
    const char *what;
    QString lonWorksPath;
    QString objectName;
    QString network;
    QString path; // empty: the rule fails
    int mark;
    bool subnetFails = false;
};

ParameterPathSource sourceOf(const Case &c)
{
    ParameterPathSource source;
    // The lambdas capture copies of the row's values; every source gives node 12 and, unless it
    // fails, subnet 1, which end the file name as _1_12.
    source.lonWorksPath = [path = c.lonWorksPath] { return path; };
    source.objectName = c.objectName;
    source.networkName = c.network;
    // Throwing as an unreachable device would lets the table check that the rule stops at mark 7
    // and does not pass the exception on.
    source.subnetId = [fails = c.subnetFails]() -> int {
        if (fails)
            throw std::runtime_error("device not reachable");
        return 1;
    };
    source.nodeId = [] { return 12; };
    return source;
}
} // namespace

TEST(ParameterFilePath, WorksOutThePathOrTheMarkWhereItEnds)
{
    const QString lab2 = QStringLiteral("Lab2");
    const QString hood7 = QStringLiteral("Lab2/Floor3/Hood7");
    // The path keeps everything before the first element named LonWorks, in any letter case, adds
    // Lm/Drawings and the network folder, and turns backslashes into slashes. The file name joins
    // the network, the object name's last two elements, subnet and node with underscores, so
    // Lab2/Building/Floor3/Hood7 still gives Lab2_Floor3_Hood7_1_12.txt. A failing rule ends at
    // mark 1 (LonWorks element), 4 (slash), 6 (network) or 7 (device); success reaches 9.
    const Case cases[] = {
        {"the example", QStringLiteral("C:\\LonWorks"), hood7, lab2,
         QStringLiteral("C:/Lm/Drawings/Lab2/Lab2_Floor3_Hood7_1_12.txt"), 9},
        {"other case and a trailing separator", QStringLiteral("D:\\Tools\\lonworks\\"), hood7, lab2,
         QStringLiteral("D:/Tools/Lm/Drawings/Lab2/Lab2_Floor3_Hood7_1_12.txt"), 9},
        {"a Linux folder", QStringLiteral("/srv/lns/LonWorks"), hood7, lab2,
         QStringLiteral("/srv/lns/Lm/Drawings/Lab2/Lab2_Floor3_Hood7_1_12.txt"), 9},
        {"the first LonWorks element counts", QStringLiteral("/srv/LonWorksData/LONWORKS/sub"), hood7, lab2,
         QStringLiteral("/srv/LonWorksData/Lm/Drawings/Lab2/Lab2_Floor3_Hood7_1_12.txt"), 9},
        {"one slash", QStringLiteral("/srv/LonWorks"), QStringLiteral("Floor3/Hood7"), lab2,
         QStringLiteral("/srv/Lm/Drawings/Lab2/Lab2_Floor3_Hood7_1_12.txt"), 9},
        {"four elements", QStringLiteral("/srv/LonWorks"), QStringLiteral("Lab2/Building/Floor3/Hood7"), lab2,
         QStringLiteral("/srv/Lm/Drawings/Lab2/Lab2_Floor3_Hood7_1_12.txt"), 9},
        {"one slash at the start: no element before it", QStringLiteral("/srv/LonWorks"),
         QStringLiteral("/Hood7"), lab2, QStringLiteral("/srv/Lm/Drawings/Lab2/Lab2__Hood7_1_12.txt"), 9},
        {"no slash", QStringLiteral("/srv/LonWorks"), QStringLiteral("Hood7"), lab2, QString(), 4},
        {"no object name", QStringLiteral("/srv/LonWorks"), QString(), lab2, QString(), 4},
        {"no LonWorks element", QStringLiteral("/opt/lon"), hood7, lab2, QString(), 1},
        {"LonWorks only inside a longer element name", QStringLiteral("/opt/LonWorksData"), hood7, lab2,
         QString(), 1},
        {"no LonWorks path", QString(), hood7, lab2, QString(), 1},
        {"a network that leaves the folder", QStringLiteral("/srv/LonWorks"), hood7, QStringLiteral(".."),
         QString(), 6},
        {"a network with a separator", QStringLiteral("/srv/LonWorks"), hood7, QStringLiteral("Lab2/x"),
         QString(), 6},
        {"no network", QStringLiteral("/srv/LonWorks"), hood7, QString(), QString(), 6},
        {"a device name that is not a safe name", QStringLiteral("/srv/LonWorks"),
         QStringLiteral("Lab2/Floor3/..\\Hood7"), lab2, QString(), 7},
        {"a device without subnet and node", QStringLiteral("/srv/LonWorks"), hood7, lab2, QString(), 7,
         true},
    };
    // ok() must agree with a non-empty path, and the mark is checked for successes too.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ParameterPathResult result = ParameterFilePath::workOut(sourceOf(c));
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.mark, c.mark);
        EXPECT_EQ(result.ok(), !c.path.isEmpty());
    }
}

TEST(ParameterFilePath, AFailingRegistryReadEndsBeforeTheFirstMark)
{
    ParameterPathSource source;
    // The LonWorks path read throws before anything else is worked out, so the rule ends at mark
    // 0.
    source.lonWorksPath = []() -> QString { throw std::runtime_error("registry store locked"); };
    source.objectName = QStringLiteral("Lab2/Floor3/Hood7");
    source.networkName = QStringLiteral("Lab2");
    const ParameterPathResult result = ParameterFilePath::workOut(source);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.mark, 0);
    // errorText puts a mark into the error message's text.
    EXPECT_EQ(ParameterFilePath::errorText(4), QStringLiteral("error in Form_Activate - lLine: 4"));
}
