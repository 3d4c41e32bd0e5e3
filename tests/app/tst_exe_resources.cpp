// SPDX-License-Identifier: GPL-3.0-or-later
// sorvika.exe as Windows reads it, through Windows' own calls (run under Wine here): the icon
// Explorer shows, the version information, and a manifest that asks for what a current program
// should. sorvika.exe lies beside this test in the build.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QXmlStreamReader>

#include <windows.h>

namespace {

// Resolves to the folder this test binary runs from, in native separators, because the Win32 calls
// below take Windows paths.
QString exePath() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/sorvika.exe");
}

// Loads the exe only as a resource image, so none of its code runs. The handle is null if loading
// fails, which each user checks before use; the destructor frees only a handle that was loaded.
struct Module {
    HMODULE handle = LoadLibraryExW(reinterpret_cast<LPCWSTR>(exePath().utf16()), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
};

// EnumResourceNamesW callback that writes the first name it is given into the QString passed
// through `out`. Integer IDs become "#<n>" so icon() can turn them back into MAKEINTRESOURCE form.
// Returning FALSE stops the enumeration after that first name.
BOOL CALLBACK firstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
    auto* id = reinterpret_cast<QString*>(out);
    *id = IS_INTRESOURCE(name) ? QStringLiteral("#%1").arg(quintptr(name))
                               : QString::fromWCharArray(name);
    return FALSE;
}

// One element of the manifest: its namespace and name, attributes and text.
struct Element {
    // Only the dpiAware and dpiAwareness elements get their text read; every other element keeps
    // `text` empty.
    QString ns, name, text;
    QXmlStreamAttributes attributes;
};

} // namespace

class TstExeResources : public QObject {
    Q_OBJECT
private slots:
    void versionInformation() {
        const std::wstring path = exePath().toStdWString();
        DWORD ignored = 0;
        // The usual two-call pattern: ask for the size, then fill a buffer of exactly that size.
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        QVERIFY2(size > 0, "no version information");
        QByteArray info(qsizetype(size), '\0');
        QVERIFY(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root query "\\" yields the fixed-size block.
        QVERIFY(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        // The signature proves the block really is a VS_FIXEDFILEINFO before its fields are
        // trusted.
        QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
        // Major and minor come from the high and low words of the MS part, the third number from
        // the high word of the LS part; the fourth is not compared. For example, MS 0x00010002 and
        // LS 0x00030000 give "1.2.3".
        const QString version = QStringLiteral("%1.%2.%3").arg(HIWORD(fixed->dwFileVersionMS))
                                    .arg(LOWORD(fixed->dwFileVersionMS)).arg(HIWORD(fixed->dwFileVersionLS));
        QCOMPARE(version, QStringLiteral(SORVIKA_VERSION));
        QCOMPARE(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        QCOMPARE(fixed->dwFileType, DWORD(VFT_APP));

        // Explorer reads the strings of the first language the translation table names.
        WORD* translation = nullptr;
        QVERIFY(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
        // `length` is in bytes, and one language/code page pair takes 4 of them.
        QVERIFY(length >= 4);
        QCOMPARE(translation[0], WORD(0x0804)); // Chinese (PRC)
        QCOMPARE(translation[1], WORD(1200));   // Unicode
        auto value = [&](const QString& key) {
            // Builds the path from the first pair, four hex digits each; 0x0804 with 1200 (0x04b0)
            // gives "\\StringFileInfo\\080404b0\\ProductName".
            const QString query = QStringLiteral("\\StringFileInfo\\%1%2\\%3")
                                      .arg(translation[0], 4, 16, QChar('0'))
                                      .arg(translation[1], 4, 16, QChar('0'))
                                      .arg(key);
            wchar_t* text = nullptr;
            UINT chars = 0;
            if (!VerQueryValueW(info.data(), reinterpret_cast<LPCWSTR>(query.utf16()),
                                reinterpret_cast<void**>(&text), &chars) || !text)
                return QStringLiteral("<missing>");
            // `chars` can count the terminating null, so nulls are removed before comparing.
            return QString::fromWCharArray(text, int(chars)).remove(QChar(0));
        };
        QCOMPARE(value("ProductName"), QStringLiteral(SORVIKA_PRODUCT));
        QCOMPARE(value("ProductVersion"), QStringLiteral(SORVIKA_VERSION));
        QCOMPARE(value("FileVersion"), QStringLiteral(SORVIKA_VERSION));
        QCOMPARE(value("CompanyName"), QStringLiteral(SORVIKA_MAKER));
        QCOMPARE(value("FileDescription"), QStringLiteral(SORVIKA_DESCRIPTION));
        QCOMPARE(value("OriginalFilename"), QStringLiteral("sorvika.exe"));
    }

    // The icon Windows picks for the file at each size is the desktop icon's picture of that size.
    void icon_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64, 128, 256})
            QTest::addRow("%d px", size) << size;
    }
    void icon() {
        QFETCH(int, size);
        Module exe;
        QVERIFY(exe.handle);
        QString group;
        // The return value is ignored; an empty `group` afterwards is what signals that no icon
        // group was found.
        EnumResourceNamesW(exe.handle, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, firstName, reinterpret_cast<LONG_PTR>(&group));
        QVERIFY2(!group.isEmpty(), "no icon group");
        // Reverses the "#<n>" encoding from firstName; a string name is passed as its UTF-16
        // pointer, which stays valid while `group` lives.
        const auto name = group.startsWith('#') ? MAKEINTRESOURCEW(group.mid(1).toUInt())
                                                : reinterpret_cast<LPCWSTR>(group.utf16());
        // Asking for an exact size lets Windows choose the group's entry for that size, as it does
        // when showing the file.
        HICON icon = static_cast<HICON>(LoadImageW(exe.handle, name, IMAGE_ICON, size, size, 0));
        QVERIFY(icon);
        // Premultiplied, so that a transparent pixel is one whatever colour the icon's mask hides.
        const QImage shown = QImage::fromHICON(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        DestroyIcon(icon);
        const QImage want = QImage(QStringLiteral(SORVIKA_IMAGES_DIR "/desktop/%1.png").arg(size))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!want.isNull());
        QCOMPARE(shown, want);
    }

    void manifest() {
        Module exe;
        QVERIFY(exe.handle);
        HRSRC found = FindResourceW(exe.handle, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
        QVERIFY2(found, "no manifest for CreateProcess");
        // The resource's memory belongs to the loaded module, so it is copied into `xml` while
        // `exe` is still in scope. Its length comes from SizeofResource because the data is not
        // null-terminated.
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(exe.handle, found)));
        const QByteArray xml(bytes, qsizetype(SizeofResource(exe.handle, found)));

        QList<Element> elements;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement) {
                Element e{reader.namespaceUri().toString(), reader.name().toString(), {}, reader.attributes()};
                // readElementText moves the reader to the element's end, so it is called only
                // where the text matters.
                if (e.name == "dpiAware" || e.name == "dpiAwareness") e.text = reader.readElementText();
                elements << e;
            }
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString())); // Windows refuses to start it otherwise
        // Returns the first element with this local name, whatever its namespace, or null if there
        // is none.
        auto find = [&](const QString& name) -> const Element* {
            for (const Element& e : elements)
                if (e.name == name) return &e;
            return nullptr;
        };
        const Element* os = find("supportedOS");
        QVERIFY(os);
        QCOMPARE(os->attributes.value("Id").toString(), QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
        const Element* level = find("requestedExecutionLevel");
        QVERIFY(level);
        QCOMPARE(level->attributes.value("level").toString(), QStringLiteral("asInvoker"));
        const Element* awareness = find("dpiAwareness");
        QVERIFY(awareness);
        // dpiAwareness can list fallbacks separated by commas; only the first one must be
        // PerMonitorV2.
        QCOMPARE(awareness->text.split(',').first().trimmed(), QStringLiteral("PerMonitorV2"));
        QCOMPARE(awareness->ns, QStringLiteral("http://schemas.microsoft.com/SMI/2016/WindowsSettings"));
        bool commonControls = false;
        // Scans every element rather than using find, because the manifest can hold more than one
        // assemblyIdentity and find returns only the first.
        for (const Element& e : elements)
            commonControls |= e.name == "assemblyIdentity" &&
                              e.attributes.value("name") == QStringLiteral("Microsoft.Windows.Common-Controls") &&
                              e.attributes.value("version").startsWith(QStringLiteral("6."));
        QVERIFY(commonControls);
        // The system's ANSI code page stays in force: the nickname's GBK handling relies on it.
        QVERIFY(!find("activeCodePage"));
    }
};

// QTEST_MAIN builds the application object that applicationDirPath in exePath needs.
QTEST_MAIN(TstExeResources)
#include "tst_exe_resources.moc"
