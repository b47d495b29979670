// Command 50 and 51 in-process: the device template, the component applications in their collections,
// the questions and the failure reports.
#include "RegistrationFixture.h"

#include "platform/core/LnsError.h"
#include "platform/core/LnsPaths.h"
#include "registration/CommandRegistration.h"
#include "registration/PlugInRegistration.h"

#include <QDir>
#include <QFile>

namespace {
// The program identifier of this plug-in; entries that carry it are ours, and entries with any
// other belong to other plug-ins.
const QString kOurs = QStringLiteral("ZX01.LNSPlugInAPI");
// The name that registration gives its component application.
const QString kAppName = QStringLiteral("KELM Quorvalent Zephyrax01");
} // namespace

class CommandRegistrationTest : public RegistrationFixture
{
protected:
    // Builds a fresh CommandRegistration on each call over the shared context, so anything one run
    // leaves for the next lives in the context and the network.
    CommandRegistration registration() { return CommandRegistration(*context); }

    // Rows of the component applications in a network's collections, for Lab3 unless another
    // network is named.
    QList<lns::NetworkAdmin::ComponentAppRow> apps(const QString &network = QStringLiteral("Lab3"))
    {
        return admin().componentApps(network);
    }
    // Joins place and name for each entry, in the order the admin lists them, so one list
    // comparison checks both where an entry is and what it is.
    QStringList places(const QString &network = QStringLiteral("Lab3"))
    {
        QStringList list;
        for (const auto &app : apps(network))
            list.append(app.place + QLatin1Char(' ') + app.name);
        return list;
    }
    // Expects the template with this program id in the open system's library: Lab2 has it from the
    // start, Lab3 only after a registration has imported it.
    lns::ComponentAppsPtr templateApps()
    {
        return context->theSystem->TemplateLibrary()
            ->deviceTemplates()
            ->FindByProgramId(QStringLiteral("9000B3500A040440"))
            ->componentApps();
    }
};

TEST_F(CommandRegistrationTest, AnEmptyLibraryGetsTheTemplateAndTheCommandIsUpdatedInPlace)
{
    // true puts the XIF together with its compiled form, so the import can succeed; Lab3 starts
    // with an empty template library.
    putXifInProgramFolder(true);
    context->open(QStringLiteral("Lab3"));
    ASSERT_TRUE(registration().RegisterCommands());

    const auto templates = admin().templates(QStringLiteral("Lab3"));
    ASSERT_EQ(templates.size(), 1);
    EXPECT_EQ(templates[0].name, QStringLiteral("KELM ZX01"));
    EXPECT_EQ(templates[0].programId, QStringLiteral("9000B3500A040440"));
    EXPECT_EQ(templates[0].cpCount, 37);
    auto list = apps();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].place, QStringLiteral("template:KELM ZX01"));
    EXPECT_EQ(list[0].name, kAppName);
    EXPECT_EQ(list[0].programIdentifier, kOurs);
    EXPECT_EQ(list[0].commandId, 13);
    EXPECT_EQ(list[0].objectClassId, 7);
    EXPECT_EQ(list[0].description, QStringLiteral("Configure Zephyrax01"));
    EXPECT_EQ(list[0].version, QStringLiteral("1.0"));
    EXPECT_EQ(list[0].manufacturerId, QStringLiteral("179"));
    EXPECT_FALSE(list[0].defaultAction);
    // One status line names the template and the command being added.
    EXPECT_EQ(context->statuses,
              QStringList({QStringLiteral(
                  "KELM ZX01\r\nAdding command Configure for Application Device objects...")}));
    EXPECT_TRUE(prompts.requests().isEmpty());

    // A second run finds the template and its application and writes the values again.
    templateApps()->Item(1)->setDescription(QStringLiteral("changed"));
    templateApps()->Item(1)->setDefaultAction(true);
    ASSERT_TRUE(registration().RegisterCommands());
    list = apps();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].description, QStringLiteral("Configure Zephyrax01"));
    EXPECT_FALSE(list[0].defaultAction);
    // Still one template: the second run found the first one and imported none.
    EXPECT_EQ(admin().templates(QStringLiteral("Lab3")).size(), 1);
}

TEST_F(CommandRegistrationTest, ATemplateThatIsThereNeedsNoXifAndANameClashIsNumbered)
{
    context->open(QStringLiteral("Lab2"));
    // Another plug-in's entry with our name, object class 7 and command 13 takes the name first.
    templateApps()->Add(kAppName, QStringLiteral("OTHER.PlugIn"), 7)->setCommandId(13);
    ASSERT_TRUE(registration().RegisterCommands());
    ASSERT_TRUE(registration().RegisterCommands());
    // Ours gets " (1)" appended; the second run finds it and adds no third entry.
    EXPECT_EQ(places(QStringLiteral("Lab2")),
              QStringList({QStringLiteral("template:KELM ZX01 ") + kAppName,
                           QStringLiteral("template:KELM ZX01 ") + kAppName + QStringLiteral(" (1)")}));
    // With the template present, no file is asked for.
    EXPECT_TRUE(prompts.fileRequests().isEmpty());
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(CommandRegistrationTest, OurApplicationOnAnotherObjectClassStaysAndTheClass7OneIsAddedBesideIt)
{
    context->open(QStringLiteral("Lab2"));
    // Our own entry, but on object class 8 instead of 7.
    const lns::ComponentAppPtr onClass8 = templateApps()->Add(kAppName, kOurs, 8);
    onClass8->setCommandId(13);
    onClass8->setDescription(QStringLiteral("kept as it was"));
    ASSERT_TRUE(registration().RegisterCommands());

    const auto list = apps(QStringLiteral("Lab2"));
    // Registration adds the class 7 entry after this one and leaves the class 8 entry as it was.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].objectClassId, 8);
    EXPECT_EQ(list[0].commandId, 13);
    EXPECT_EQ(list[0].description, QStringLiteral("kept as it was"));
    EXPECT_EQ(list[1].objectClassId, 7);
    EXPECT_EQ(list[1].commandId, 13);
    EXPECT_EQ(list[1].programIdentifier, kOurs);
    EXPECT_EQ(list[1].description, QStringLiteral("Configure Zephyrax01"));
}

TEST_F(CommandRegistrationTest, ARemoteSessionCannotAddATemplate)
{
    context->open(QStringLiteral("Lab3"));
    // The remote flag is set before registration, so the run happens as a remote session.
    context->server.setRemoteFlag(true);
    putXifInProgramFolder(true);
    EXPECT_FALSE(registration().RegisterCommands());
    EXPECT_TRUE(context->remote);
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text, QStringLiteral("\r\nRemote client cannot add a template."));
    EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Error);
    // Nothing was imported into the library.
    EXPECT_TRUE(admin().templates(QStringLiteral("Lab3")).isEmpty());
}

TEST_F(CommandRegistrationTest, ARemoteSessionWithTheTemplateRegistersAndAdvises)
{
    context->open(QStringLiteral("Lab2"));
    context->server.setRemoteFlag(true);
    // With the template already there the remote run succeeds, with one warning to register on the
    // server as well.
    EXPECT_TRUE(registration().RegisterCommands());
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(
        prompts.requests()[0].text.startsWith(QStringLiteral("register the same plug-in on the server")));
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(apps(QStringLiteral("Lab2")).size(), 1);
}

TEST_F(CommandRegistrationTest, DevelopmentProgramIdChoosesTheKey)
{
    context->open(QStringLiteral("Lab3"));
    putXifInProgramFolder(true);
    // This development id's key has no template, and registration throws LnsError numbered 5
    // instead of returning.
    context->developmentId = QStringLiteral("9000B3500A0404ZZ");
    try {
        registration().RegisterCommands();
        // Reached only if no error was thrown.
        ADD_FAILURE() << "no error";
    } catch (const LnsError &error) {
        EXPECT_EQ(error.number(), 5);
    }

    // Model 41: no template of that key; the program folder's XIF is imported all the same, and its
    // template (model 40) receives the command.
    context->developmentId = QStringLiteral("9000B3500A040441");
    EXPECT_TRUE(registration().RegisterCommands());
    EXPECT_EQ(places().size(), 1);
}

TEST_F(CommandRegistrationTest, NoXifAnywhereIsReported)
{
    context->open(QStringLiteral("Lab3"));
    // Registration fails after one request for a file, and one message is shown.
    EXPECT_FALSE(registration().RegisterCommands());
    EXPECT_EQ(prompts.fileRequests().size(), 1);
    EXPECT_EQ(promptTexts(),
              QStringList({QStringLiteral("\r\nUnable to find XIF file / create a template.")}));
}

TEST_F(CommandRegistrationTest, AMissingConverterIsNamedAndNothingIsLeftBehind)
{
    context->open(QStringLiteral("Lab3"));
    // The search finds the XIF in the system's folder, without its compiled form and without a converter.
    const QString found = context->theSystem->FolderPath() + QStringLiteral("/Zx01.xif");
    ASSERT_TRUE(QFile::copy(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"), found));
    const QString converter = LnsPaths::defaultLonWorksFolder() + QStringLiteral("/bin/XIF32BIN");
    // Without the converter the compiled form cannot be made.
    ASSERT_TRUE(QFile::remove(converter));

    EXPECT_FALSE(registration().RegisterCommands());
    EXPECT_EQ(
        promptTexts(),
        QStringList({QStringLiteral("The file ") + found.left(found.size() - 3) +
                         QStringLiteral("XFB could not be found.\r\nXIF32BIN was not found at ") + converter,
                     QStringLiteral("\r\nUnable to find XIF file / create a template.")}));
    // No template and no component application are left.
    EXPECT_TRUE(admin().templates(QStringLiteral("Lab3")).isEmpty());
    EXPECT_TRUE(apps().isEmpty());
}

TEST_F(CommandRegistrationTest, AFailedImportRemovesTheNewTemplateOnly)
{
    putXifInProgramFolder(false); // no compiled form: the import fails
    context->open(QStringLiteral("Lab3"));
    EXPECT_FALSE(registration().RegisterCommands());
    ASSERT_EQ(prompts.requests().size(), 1);
    const QString text = prompts.requests()[0].text;
    // The message ends with the full path of the XIF whose import failed.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nCould not import the external interface file ") +
                              programDir.filePath(QStringLiteral("Zx01.xif")) + QLatin1Char('.')))
        << qPrintable(text);
    EXPECT_FALSE(text.startsWith(QStringLiteral("\r\n"))) << "the import's error comes first";
    // The template made for the import is removed again.
    EXPECT_TRUE(admin().templates(QStringLiteral("Lab3")).isEmpty());
}

TEST_F(CommandRegistrationTest, UniqueTemplateNames)
{
    context->open(QStringLiteral("Lab2"));
    const lns::DeviceTemplatesPtr templates = context->theSystem->TemplateLibrary()->deviceTemplates();
    // A name that is not in the library comes back unchanged.
    EXPECT_EQ(CommandRegistration::UniqueTemplateName(QStringLiteral("New"), templates),
              QStringLiteral("New"));
    EXPECT_EQ(CommandRegistration::UniqueTemplateName(QStringLiteral("KELM ZX01"), templates),
              QStringLiteral("KELM ZX01 (1)"));
    templates->Add(QStringLiteral("KELM ZX01 (1)"), 1);
    // Once " (1)" is taken the next name gets " (2)"; names are compared without regard to case,
    // while the result keeps the spelling asked for.
    EXPECT_EQ(CommandRegistration::UniqueTemplateName(QStringLiteral("kelm zx01"), templates),
              QStringLiteral("kelm zx01 (2)"));
    // An empty name gives an empty result, not a numbered one.
    EXPECT_EQ(CommandRegistration::UniqueTemplateName(QString(), templates), QString());
}

TEST_F(CommandRegistrationTest, EachScopeHasItsCollection)
{
    struct Case
    {
        int scope;
        QString lonMarkObject;
        QString place; // empty: none
    };
    context->open(QStringLiteral("Lab2"));
    // Scopes 1 to 4 go into the server, system, template and template-object collections; scope 7
    // has no collection and reports an error status.
    for (const Case &c : {
             Case{1, QString(), QStringLiteral("server")},
             Case{2, QString(), QStringLiteral("system")},
             Case{3, QString(), QStringLiteral("template:KELM ZX01")},
             Case{4, QStringLiteral("Monitor"), QStringLiteral("object:KELM ZX01/Monitor")},
             Case{7, QString(), QString()},
         }) {
        SCOPED_TRACE(c.scope);
        SupportedCommand entry = TestContext::shippedCommand();
        entry.scope = c.scope;
        entry.lonMarkObject = c.lonMarkObject;
        // One command id per scope, 21 to 24 and 27, tells the entries apart; 27 appears in the
        // error text.
        entry.commandId = 20 + c.scope;
        // Only this one command is registered in each round.
        context->commands = {entry};
        // Cleared so that the expected status comes from this round only.
        context->statuses.clear();
        EXPECT_TRUE(registration().RegisterCommands());
        bool found = false;
        for (const auto &app : apps(QStringLiteral("Lab2")))
            found = found || (app.commandId == entry.commandId && app.place == c.place);
        EXPECT_EQ(found, !c.place.isEmpty());
        if (c.place.isEmpty()) {
            EXPECT_EQ(context->statuses,
                      QStringList({QStringLiteral("Error adding command Custom command 27 for "
                                                  "Device Template KELM ZX01. \r\nComponentApp "
                                                  "was not created.")}));
        }
    }

    // 51 removes them again; scope 1 only in the first network.
    context->commands.clear();
    // Deregistration is given all four scopes at once, each on the Monitor object.
    for (int scope = 1; scope <= 4; ++scope) {
        SupportedCommand entry = TestContext::shippedCommand();
        entry.scope = scope;
        entry.lonMarkObject = QStringLiteral("Monitor");
        entry.commandId = 20 + scope;
        context->commands.append(entry);
    }
    // With false as the second argument the server entry stays; the call with true removes it too.
    registration().DeregisterCommands(false, false);
    EXPECT_EQ(places(QStringLiteral("Lab2")), QStringList({QStringLiteral("server ") + kAppName}));
    registration().DeregisterCommands(false, true);
    EXPECT_TRUE(places(QStringLiteral("Lab2")).isEmpty());
}

TEST_F(CommandRegistrationTest, TheDefaultActionQuestionIsAskedOncePerCommand)
{
    context->open(QStringLiteral("Lab2"));
    // Another plug-in's entry already holds the default action on this template.
    templateApps()
        ->Add(QStringLiteral("Other tool"), QStringLiteral("OTHER.PlugIn"), 7)
        ->setDefaultAction(true);
    SupportedCommand entry = TestContext::shippedCommand();
    // Both commands ask for the default action, and a single Yes is queued.
    entry.askDefault = true;
    SupportedCommand second = entry;
    second.commandId = 14;
    context->commands = {entry, second};
    prompts.addAnswer(PromptAnswer::Yes);

    ASSERT_TRUE(registration().RegisterCommands());

    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text,
              QStringLiteral("Do you wish to make Configure the default action for KELM ZX01 devices?"));
    EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("KELM Zephyrax01"));
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Question);
    EXPECT_EQ(prompts.requests()[0].buttons, PromptButtons::YesNo);
    // After the Yes the default action has moved: our entries have it, and the other plug-in's
    // entry has lost it.
    for (const auto &app : apps(QStringLiteral("Lab2")))
        EXPECT_EQ(app.defaultAction, app.programIdentifier == kOurs) << qPrintable(app.name);
}

TEST_F(CommandRegistrationTest, AResourceFailureOffersAbortRetryIgnore)
{
    context->open(QStringLiteral("Lab2"));
    // The catalog cannot be opened without its folder.
    const QString types = LnsPaths::defaultLonWorksFolder() + QStringLiteral("/Types");
    // Moving the Types folder away makes adding the resources to the catalog fail.
    ASSERT_TRUE(QDir().rename(types, types + QStringLiteral(".away")));
    struct Case
    {
        QList<PromptAnswer> answers;
        bool result;
        int boxes;
    };
    // Abort fails after one box and Ignore goes on and succeeds after one box. Retry shows the box
    // again, and the Abort after it fails.
    for (const Case &c : {Case{{PromptAnswer::Abort}, false, 1}, Case{{PromptAnswer::Ignore}, true, 1},
                          Case{{PromptAnswer::Retry, PromptAnswer::Abort}, false, 2}}) {
        // Answers and requests start empty in each round.
        prompts.clear();
        for (PromptAnswer answer : c.answers)
            prompts.addAnswer(answer);
        EXPECT_EQ(registration().RegisterCommands(), c.result);
        ASSERT_EQ(prompts.requests().size(), c.boxes);
        EXPECT_EQ(prompts.requests()[0].text,
                  QStringLiteral("Unable to add the resources listed in the ResourceTable to the catalog"));
        EXPECT_EQ(prompts.requests()[0].buttons, PromptButtons::AbortRetryIgnore);
        EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Information);
        EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("LNS Device Plug-in"));
    }
}

TEST_F(CommandRegistrationTest, DeregistrationKeepsOtherPlugInsAndCommandsAndAsksNothingWithoutProgress)
{
    context->open(QStringLiteral("Lab2"));
    ASSERT_TRUE(registration().RegisterCommands());
    // An entry of another plug-in with our command id, which must survive.
    templateApps()->Add(QStringLiteral("Other tool"), QStringLiteral("OTHER.PlugIn"), 7)->setCommandId(13);
    const lns::ComponentAppsPtr system = context->theSystem->componentApps();
    // Two of our entries in the system collection: command 50 is removed, command 21 stays.
    system->Add(QStringLiteral("Register"), kOurs, 0)->setCommandId(50);
    system->Add(QStringLiteral("Monitor"), kOurs, 0)->setCommandId(21);

    // ShowProgress is static, so its value holds for later tests too; each test that depends on it
    // sets it.
    PlugInRegistration::ShowProgress = false;
    registration().DeregisterCommands(true, true);

    EXPECT_EQ(places(QStringLiteral("Lab2")), QStringList({QStringLiteral("system Monitor"),
                                                           QStringLiteral("template:KELM ZX01 Other tool")}));
    EXPECT_TRUE(prompts.requests().isEmpty());
    // With progress off there are no progress statuses and no questions.
    EXPECT_TRUE(context->statuses.filter(QStringLiteral("Deregister")).isEmpty());
}

TEST_F(CommandRegistrationTest, DeregistrationWithoutTheTemplateStillClearsTheSystem)
{
    context->open(QStringLiteral("Lab3"));
    context->theSystem->componentApps()->Add(QStringLiteral("Register"), kOurs, 0)->setCommandId(50);
    // Lab3 has no template, yet the system's entry must still go, with a progress status.
    PlugInRegistration::ShowProgress = true;
    registration().DeregisterCommands(true, true);
    EXPECT_TRUE(places().isEmpty());
    EXPECT_TRUE(prompts.requests().isEmpty());
    EXPECT_EQ(context->statuses, QStringList({QStringLiteral("\r\nDeregister Command 50...")}));
}

TEST_F(CommandRegistrationTest, NoOpenNetworkIsAnError)
{
    try {
        registration().RegisterCommands();
        ADD_FAILURE() << "no error";
    } catch (const LnsError &error) {
        // With no network open, registration throws LnsError numbered 91.
        EXPECT_EQ(error.number(), 91);
    }
    registration().DeregisterCommands(false, true); // never throws
}
