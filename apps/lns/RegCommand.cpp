/*
 * Checks the arguments of `lns reg`, opens one registry store and passes KEY and what follows it
 * to query, set or remove. Each of those writes its result to the standard output and any problem
 * to the standard error, so the exit code is 0 when done, 1 when a key or value is missing or the
 * store fails, and 2 for a usage error. Values leave the store as RegistryStore::Value and are
 * printed through typeName and dataText. set parses typed input before it calls the store's
 * setters, and deleting a key walks its subkeys depth first.
 */
#include "LnsCommands.h"

#include "platform/registry/RegistryStore.h"

#include <QFile>
#include <QTextStream>
#include <QtEndian>
#include <optional>

// `lns reg`: reads, writes and deletes values of the registry store in a form scripts can rely on.

namespace {

// These exit codes match the help text: 1 for a missing key or value or a failed store, 2 for bad
// arguments.
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Usage = 2;

// Prints the problem line, if there is one, and then the whole help. runReg calls it with no
// problem when there are too few arguments.
int usage(const QString &problem = QString())
{
    QTextStream err(stderr);
    if (!problem.isEmpty())
        err << "lns reg: " << problem << '\n';
    err << regHelp();
    return Usage;
}

int failed(const QString &message)
{
    QTextStream(stderr) << "lns reg: " << message << '\n';
    return Failed;
}

// Case-insensitive, so "hkcu" and "Hkey_Local_Machine" are both accepted. Anything else gives
// nullopt, which runReg reports as a usage error.
std::optional<RegistryStore::Root> parseRoot(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper == QStringLiteral("HKLM") || upper == QStringLiteral("HKEY_LOCAL_MACHINE"))
        return RegistryStore::LocalMachine;
    if (upper == QStringLiteral("HKCU") || upper == QStringLiteral("HKEY_CURRENT_USER"))
        return RegistryStore::CurrentUser;
    return std::nullopt;
}

// Output always uses the short form, even when the long name was typed. Any root other than
// LocalMachine prints as HKCU.
QString rootName(RegistryStore::Root root)
{
    return root == RegistryStore::LocalMachine ? QStringLiteral("HKLM") : QStringLiteral("HKCU");
}

// Binary, and any enum value not listed, falls through to REG_BINARY.
QString typeName(RegistryStore::Type type)
{
    switch (type) {
    case RegistryStore::Type::String:
        return QStringLiteral("REG_SZ");
    case RegistryStore::Type::DWord:
        return QStringLiteral("REG_DWORD");
    case RegistryStore::Type::Binary:
        break;
    }
    return QStringLiteral("REG_BINARY");
}

// The data as printed: the string's bytes as stored, a number in decimal, binary in hex.
QByteArray dataText(const RegistryStore::Value &value)
{
    switch (value.type) {
    case RegistryStore::Type::String:
        return value.data;
    case RegistryStore::Type::DWord:
        // Only exactly four bytes are read as a little-endian number: 2a 00 00 00 prints 42. Any
        // other length prints its raw bytes in hex.
        if (value.data.size() == 4)
            return QByteArray::number(qFromLittleEndian<quint32>(value.data.constData()));
        return value.data.toHex();
    case RegistryStore::Type::Binary:
        break;
    }
    return value.data.toHex();
}

// Only a null name leaves out the quoted part, and the default argument is null. For example,
// (LocalMachine, "SOFTWARE\\LonWorks", "LonWorks Path") gives HKLM\SOFTWARE\LonWorks "LonWorks
// Path".
QString describe(RegistryStore::Root root, const QString &key, const QString &name = QString())
{
    QString text = rootName(root) + QLatin1Char('\\') + key;
    if (!name.isNull())
        text += QStringLiteral(" \"") + name + QLatin1Char('"');
    return text;
}

// runReg guarantees one or two arguments here (KEY and an optional VALUE), so at(0) is always
// present.
int query(RegistryStore &store, RegistryStore::Root root, const QStringList &args)
{
    // Wrapping stdout in a QFile writes bytes untouched, so string data comes out exactly as
    // stored, with no text encoding in between.
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return failed(QStringLiteral("cannot write to the standard output"));
    const QString &key = args.at(0);
    // With a VALUE, only the data and a newline are printed, so a script can capture it directly.
    if (args.size() == 2) {
        const std::optional<RegistryStore::Value> value = store.value(root, key, args.at(1));
        if (!value)
            return failed(QStringLiteral("no value ") + describe(root, key, args.at(1)));
        out.write(dataText(*value) + '\n');
        return Done;
    }
    // The key is checked first, so a missing key exits with 1 instead of printing an empty
    // listing.
    if (!store.keyExists(root, key))
        return failed(QStringLiteral("no key ") + describe(root, key));
    // Values come first, as NAME TAB TYPE TAB DATA lines, and subkeys follow in brackets.
    for (const RegistryStore::Value &value : store.values(root, key))
        out.write(value.name.toUtf8() + '\t' + typeName(value.type).toUtf8() + '\t' + dataText(value) + '\n');
    for (const QString &subkey : store.subkeys(root, key))
        out.write('[' + subkey.toUtf8() + "]\n");
    return Done;
}

// args is taken by copy because the flags are removed from it. They may stand anywhere after ROOT.
int set(RegistryStore &store, RegistryStore::Root root, QStringList args)
{
    bool dword = false;
    bool binary = false;
    // Walking backwards keeps removeAt from shifting an element that has not been looked at yet. A
    // flag given twice is simply removed twice.
    for (qsizetype i = args.size() - 1; i >= 0; --i) {
        if (args.at(i) == QStringLiteral("--dword")) {
            dword = true;
            args.removeAt(i);
        } else if (args.at(i) == QStringLiteral("--binary")) {
            binary = true;
            args.removeAt(i);
        }
    }
    // The count is checked only after the flags are removed, which is why runReg leaves this check
    // for set to do.
    if (args.size() != 3 || (dword && binary))
        return usage(QStringLiteral("set takes ROOT KEY VALUE DATA and at most one of --dword, --binary"));
    const QString &key = args.at(0);
    const QString &name = args.at(1);
    const QString &data = args.at(2);

    bool written = false;
    if (dword) {
        bool ok = false;
        // "0x1F" gives 31 and "31" gives 31. A value above 32 bits, such as 4294967296, leaves ok
        // false.
        const quint32 number = data.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                                   ? data.mid(2).toUInt(&ok, 16)
                                   : data.toUInt(&ok, 10);
        if (!ok)
            return usage(QStringLiteral("not a 32-bit number: ") + data);
        written = store.setDWord(root, key, name, number);
    } else if (binary) {
        const QByteArray hex = data.toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex skips characters it cannot read, so the round trip catches them: "0aFF" comes
        // back as "0aff" and is accepted, while an odd length or a stray character fails. Empty
        // DATA passes and writes zero bytes.
        if (hex.size() % 2 != 0 || bytes.toHex() != hex.toLower())
            return usage(QStringLiteral("not hex bytes: ") + data);
        written = store.setBinary(root, key, name, bytes);
    } else {
        written = store.setString(root, key, name, data);
    }
    // Any setter failure is reported with the store's own error text and exit 1.
    if (!written)
        return failed(QStringLiteral("cannot write ") + describe(root, key, name) + QStringLiteral(": ") +
                      store.errorText());
    return Done;
}

// Depth first, like the plug-in's own deletion of a key tree.
bool deleteTree(RegistryStore &store, RegistryStore::Root root, const QString &key)
{
    // The children are listed before any of them is deleted. Their names are relative to key and
    // are joined to it with a backslash.
    const QStringList children = store.subkeys(root, key);
    for (const QString &child : children) {
        // The first failure stops the walk. Subkeys already deleted stay deleted.
        if (!deleteTree(store, root, key + QLatin1Char('\\') + child))
            return false;
    }
    // The key itself is deleted only after everything below it is gone.
    return store.deleteKey(root, key);
}

int remove(RegistryStore &store, RegistryStore::Root root, const QStringList &args)
{
    const QString &key = args.at(0);
    if (args.size() == 2) {
        // Any failure of deleteValue is reported as a missing value.
        if (!store.deleteValue(root, key, args.at(1)))
            return failed(QStringLiteral("no value ") + describe(root, key, args.at(1)));
        return Done;
    }
    // A KEY that splits into no parts names the root itself. It is refused with exit 2 before
    // anything is touched.
    if (RegistryStore::splitPath(key).isEmpty())
        return usage(QStringLiteral("a root key cannot be deleted"));
    if (!store.keyExists(root, key))
        return failed(QStringLiteral("no key ") + describe(root, key));
    if (!deleteTree(store, root, key))
        return failed(QStringLiteral("cannot delete ") + describe(root, key) + QStringLiteral(": ") +
                      store.errorText());
    return Done;
}

} // namespace

QString regHelp()
{
    return QStringLiteral(
        "Usage: lns reg query|set|delete ROOT KEY [VALUE] [DATA]\n"
        "  Reads, writes and deletes values of the registry store, LNS_ROOT/registry.db, in a form scripts\n"
        "  can rely on. ROOT is HKLM (HKEY_LOCAL_MACHINE) or HKCU (HKEY_CURRENT_USER); KEY is separated by\n"
        "  \"\\\"; a VALUE of \"\" is the key's default value. Exit status 1: no such key or value, or the\n"
        "  store cannot be written.\n"
        "\n"
        "  query ROOT KEY VALUE          print the value's data alone: a string as stored, a number in\n"
        "                                decimal, binary data in hex\n"
        "  query ROOT KEY                print NAME<TAB>TYPE<TAB>DATA for each value and [SUBKEY] for each\n"
        "                                subkey\n"
        "  set ROOT KEY VALUE DATA [--dword | --binary]\n"
        "                                write a string value, or with --dword a number (decimal or 0x\n"
        "                                hexadecimal), with --binary bytes in hex\n"
        "  delete ROOT KEY [VALUE]       delete the value; without VALUE, the key and everything below it\n");
}

// Fewer than three arguments (operation, ROOT, KEY) prints only the help. For example, `lns reg
// query HKLM` exits with 2.
int runReg(const QStringList &args)
{
    if (args.size() < 3)
        return usage();
    const QString &operation = args.at(0);
    const std::optional<RegistryStore::Root> root = parseRoot(args.at(1));
    if (!root)
        return usage(QStringLiteral("unknown root key: ") + args.at(1));
    const QStringList rest = args.mid(2);

    const bool isQuery = operation == QStringLiteral("query");
    const bool isSet = operation == QStringLiteral("set");
    const bool isDelete = operation == QStringLiteral("delete");
    if (!isQuery && !isSet && !isDelete)
        return usage(QStringLiteral("unknown operation: ") + operation);
    // set's count is checked inside set, because its flags add to the arguments.
    if ((isQuery || isDelete) && rest.size() > 2)
        return usage(QStringLiteral("too many arguments"));

    // The store is opened only after every argument check has passed, so a usage error never
    // touches it.
    RegistryStore store;
    if (!store.isOpen())
        return failed(QStringLiteral("cannot open the registry store: ") + store.errorText());
    if (isQuery)
        return query(store, *root, rest);
    if (isSet)
        return set(store, *root, rest);
    return remove(store, *root, rest);
}
