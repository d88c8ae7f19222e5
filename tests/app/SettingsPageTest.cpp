// The page "Configurações": every control of the key table, masked secrets, saving and its
// failure, the pickers and the editors.
#include "app/SettingsPage.h"
#include "app/CertificatePicker.h"
#include "app/LinkingCodeDialog.h"
#include "app/MainWindow.h"
#include "config/IniFile.h"

#include "WindowFixture.h"
#include "support/TestCertificates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace quillet;
using config::Key;
using test::WindowFixture;

namespace {

// Loads the file again on each call, so it sees what is on disk and not what the form holds. The
// two bracketed texts stand for a missing key and for a file that could not be loaded, so a failed
// comparison tells which it was.
std::string iniValue(const std::filesystem::path& file, const char* section, const char* key) {
    const auto ini = config::IniFile::load(file);
    return ini ? ini->read(section, key, "<nenhum>") : "<ilegível>";
}

} // namespace

TEST_F(WindowFixture, EveryScreenKeyHasItsControlAndSecretsAreMasked) {
    start();
    EXPECT_TRUE(window->configuracoes().form().unplaced().empty());
    for (const config::KeyDef& def : config::keyTable()) {
        if (def.owner != config::KeyOwner::Screen) continue;
        const QString name = QString::fromUtf8(def.name.data(), static_cast<qsizetype>(def.name.size()));
        SCOPED_TRACE(name.toStdString());
        QWidget* control = window->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            EXPECT_EQ(edit->echoMode(), def.secret ? QLineEdit::Password : QLineEdit::Normal);
        } else {
            EXPECT_FALSE(def.secret);
        }
        if (auto* list = qobject_cast<QComboBox*>(control); list && !def.items.empty()) {
            EXPECT_EQ(list->count(), static_cast<int>(def.items.size()));
        }
    }
    // The NF-e buttons are there saying what they do (the window was given their workflows).
    for (const char* name : {"btnCancelarNfe", "btnImprimirEvento", "btnImprimirDanfe", "btnStatusServico"}) {
        SCOPED_TRACE(name);
        auto* button = find<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
}

// A second simulator with its own address and token stands for the new settings. The sale queued
// there can only be fetched and answered if the engine uses both.
TEST_F(WindowFixture, SavingWritesCfeIniAndTheEngineUsesItAfterRetornar) {
    sim::ErpSimOptions other;
    other.token = "novo-token";
    sim::ErpSimulator erp2(other);
    erp2.start();
    erp2.enqueue(
        "V;77;0;1;0;;ANA;1;A;DINHEIRO;1;;0;0;0;3.00;;;;3.00;0;0;\r\n1001;ARROZ;;5102;UN;1;3.00;18;0;0;0;102;;;;;");
    start();
    test::click(find<QPushButton>("btnConfiguracao"));
    find<QLineEdit>("edtToken")->setText(QStringLiteral("novo-token"));
    find<QLineEdit>("edtdefURL")->setText(QString::fromStdString(erp2.url()));
    // Typed with punctuation to show that saving reduces it to its 14 digits.
    find<QLineEdit>("edtEmitCNPJ")->setText(QStringLiteral("11.222.333/0001-81"));
    // What is stored for the list is the position, so the file gets "1" and not the caption.
    find<QComboBox>("MULTPAG")->setCurrentIndex(1);
    find<QCheckBox>("cbNFCe")->setChecked(true);
    test::click(find<QPushButton>("btnSalvar"));

    const auto ini = home() / "CFe.ini";
    const std::string token = iniValue(ini, "Configuracoes", "edtToken");
    // The stored token carries the prefix of its encrypted form, and the next check looks for the
    // typed text in the whole file, not just under this key.
    EXPECT_TRUE(token.starts_with("enc:v1:")) << token;
    EXPECT_EQ(readFile(ini).find("novo-token"), std::string::npos); // no secret in clear
    EXPECT_EQ(iniValue(ini, "Configuracoes", "edtdefURL"), erp2.url());
    EXPECT_EQ(iniValue(ini, "Emitente", "edtEmitCNPJ"), "11222333000181");
    EXPECT_EQ(iniValue(ini, "POS", "MULTPAG"), "1");
    EXPECT_EQ(iniValue(ini, "Geral", "cbNFCe"), "1");
    // Read back from the file: the CNPJ shows as stored, the token still masked.
    EXPECT_EQ(find<QLineEdit>("edtEmitCNPJ")->text(), QStringLiteral("11222333000181"));
    // The field holds the readable token again, so the stored form is undone on loading and just
    // the display is masked.
    EXPECT_EQ(find<QLineEdit>("edtToken")->text(), QStringLiteral("novo-token"));
    EXPECT_EQ(find<QLineEdit>("edtToken")->echoMode(), QLineEdit::Password);

    // Saving does not resume polling; "Retornar" does, with the new settings.
    QTest::qWait(1800);
    // The new simulator hears nothing while the page stays open, even though the file has already
    // been saved.
    EXPECT_EQ(erp2.fetches(), 0);
    test::click(find<QPushButton>("btnRetornar"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !erp2.posts().empty(); }, 6000));
    // Stops the test if the wait ran out, as posts()[0] on an empty list would be undefined
    // behaviour.
    ASSERT_FALSE(erp2.posts().empty());
    // 77 is the sale number in the queued text, so the answer belongs to that sale.
    EXPECT_EQ(erp2.posts()[0].id, 77);
}

// The form was filled before the sequence moved and still shows "0". Writing that back would reuse
// numbers already issued, so saving has to keep the value in the file.
TEST_F(WindowFixture, SavingKeepsTheSequencesTheProgramWroteMeanwhile) {
    start();
    test::click(find<QPushButton>("btnConfiguracao"));
    EXPECT_EQ(find<QLineEdit>("edtSeqNfce")->text(), QStringLiteral("0"));
    // An NFC-e issued while the page is open moves the sequence in the file.
    writeFile(home() / "CFe.ini", "[Geral]\r\nedtSeqNfce=41\r\n");
    find<QLineEdit>("RazaoSocial")->setText(QStringLiteral("Loja Nova"));
    ASSERT_TRUE(window->configuracoes().save());
    const auto ini = home() / "CFe.ini";
    // The file's 41 wins over the 0 on screen, while the edited company name beside it is written
    // normally.
    EXPECT_EQ(iniValue(ini, "Geral", "edtSeqNfce"), "41");
    EXPECT_EQ(iniValue(ini, "Emitente", "RazaoSocial"), "Loja Nova");
    // The page is refreshed after saving, so it no longer shows the outdated sequence.
    EXPECT_EQ(find<QLineEdit>("edtSeqNfce")->text(), QStringLiteral("41"));
}

// After a failed save the form must not be reloaded, or the user's input would be lost.
TEST_F(WindowFixture, AFailedSaveSaysWhyAndKeepsWhatWasTyped) {
    start();
    // A folder of that name makes the write fail for any user, without depending on file
    // permissions.
    std::filesystem::create_directories(home() / "CFe.ini"); // a folder where the file should be
    test::click(find<QPushButton>("btnConfiguracao"));
    find<QLineEdit>("RazaoSocial")->setText(QStringLiteral("Mercado Bom Preço"));
    QString said;
    // save() shows its message before it returns, so the reply has to be queued first.
    test::answerNextModal([&](QWidget* d) {
        said = qobject_cast<QMessageBox*>(d)->text();
        qobject_cast<QMessageBox*>(d)->accept();
    });
    EXPECT_FALSE(window->configuracoes().save());
    EXPECT_TRUE(said.startsWith(QString::fromUtf8("As configurações não foram gravadas em CFe.ini")))
        << said.toStdString();
    EXPECT_EQ(find<QLineEdit>("RazaoSocial")->text(), QString::fromUtf8("Mercado Bom Preço"));
}

TEST_F(WindowFixture, FolderAndFilePickersStartWhereTheyShould) {
    start();
    test::click(find<QPushButton>("btnConfiguracao"));
    auto* folder = find<QLineEdit>("PathSalvarNFe");
    const QString before = folder->text();
    const QString chosen = QString::fromStdString((home() / "Notas" / "Outra").string());
    QDir().mkpath(chosen);
    // The fields show the system's own separators ("C:\\..." on Windows), the dialogs Qt's.
    auto pasta = [](const QString& p) { return QDir::cleanPath(QDir::fromNativeSeparators(p)); };

    QString start;
    test::answerNextModal([&](QWidget* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        start = dialog->directory().absolutePath();
        static_cast<QDialog*>(dialog)->reject();
    });
    test::click(find<QPushButton>("btnPathSalvarNFe"));
    EXPECT_EQ(pasta(start), pasta(before));
    EXPECT_EQ(folder->text(), before); // cancelled: unchanged

    test::answerNextModal([&](QWidget* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    test::click(find<QPushButton>("btnPathSalvarNFe"));
    EXPECT_EQ(pasta(folder->text()), pasta(chosen));

    // A folder typed by name that does not exist yet is created.
    test::answerNextModal([&](QWidget* d) {
        QTest::keyClicks(test::child<QLineEdit>(d, "fileNameEdit"), QStringLiteral("Nova"));
        static_cast<QDialog*>(d)->accept();
    });
    test::click(find<QPushButton>("btnPathSalvarNFe"));
    EXPECT_EQ(pasta(folder->text()), pasta(chosen + QStringLiteral("/Nova")));
    EXPECT_TRUE(QDir(chosen + QStringLiteral("/Nova")).exists());

    const struct {
        const char* button;
        const char* title;
        QStringList filters;
        const char* suffix;
    } files[] = {
        {"btnLogoMarca", "Selecione o Logo", {"Arquivos BMP (*.bmp)", "Todos os Arquivos (*)"}, "bmp"},
        {"btnCaminho", "Selecione o Certificado", {"Arquivos PFX (*.pfx)", "Todos os Arquivos (*)"}, "pfx"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.button);
        QString title, folderShown, suffix;
        QStringList filters;
        test::answerNextModal([&](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            title = dialog->windowTitle();
            folderShown = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            static_cast<QDialog*>(dialog)->reject();
        });
        test::click(find<QPushButton>(f.button));
        EXPECT_EQ(title, QString::fromUtf8(f.title));
        EXPECT_EQ(folderShown, QCoreApplication::applicationDirPath());
        EXPECT_EQ(filters, f.filters);
        EXPECT_EQ(suffix, QString::fromUtf8(f.suffix));
    }
}

// Both files open with the same password, yet one row is expected: the certificate without a CNPJ
// is not offered.
TEST_F(WindowFixture, CertificatePickerListsTheStoreWithTheTypedPassword) {
    test::TestCertificate withCnpj;
    // The serial number appears in the field as upper-case hexadecimal, here "5A5A".
    withCnpj.serial = 0x5A5A;
    test::writePkcs12(home() / "Certificados" / "empresa.pfx", withCnpj, "1234");
    test::TestCertificate withoutCnpj;
    withoutCnpj.serial = 0x0B0B;
    withoutCnpj.commonName = "pessoa";
    test::writePkcs12(home() / "Certificados" / "pessoa.pfx", withoutCnpj, "1234");
    start();
    test::click(find<QPushButton>("btnConfiguracao"));
    auto* serie = find<QLineEdit>("NumSerie");
    // An old value in the field makes it visible that accepting the picker replaces it.
    serie->setText(QStringLiteral("ANTIGO"));

    const struct {
        const char* senha;
        int rows;
        // With the wrong password the grid still has one row, but it carries no serial number, and
        // accepting it empties the field.
        const char* serial;
    } cases[] = {{"1234", 1, "5A5A"}, {"errada", 1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.senha);
        find<QLineEdit>("Senha")->setText(QString::fromUtf8(c.senha));
        // Stays at -1 if no picker opens, which cannot be mistaken for an empty grid.
        int rows = -1;
        test::answerNextModal([&](QWidget* d) {
            auto* picker = qobject_cast<app::CertificatePicker*>(d);
            rows = picker->grid()->rowCount();
            picker->accept();
        });
        test::click(find<QPushButton>("btnNumSerie"));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(serie->text(), QString::fromUtf8(c.serial));
    }
}

// The field changes on "btnConfirmar" alone, and the code arrives there without its line break.
TEST_F(WindowFixture, LinkingCodeEditorReplacesTheFieldOnlyOnConfirmar) {
    start();
    test::click(find<QPushButton>("btnConfiguracao"));
    auto* code = find<QLineEdit>("CodigoVinculacao");
    code->setText(QStringLiteral("antigo"));
    // Cancelling has to come first: the second round then finds "antigo" in the editor again,
    // which proves that the cancelled text was thrown away.
    for (const char* button : {"btnCancelar", "btnConfirmar"}) {
        SCOPED_TRACE(button);
        test::answerNextModal([&](QWidget* d) {
            EXPECT_EQ(test::child<QPlainTextEdit>(d, "mmCodigo")->toPlainText(), QStringLiteral("antigo"));
            test::child<QPlainTextEdit>(d, "mmCodigo")->setPlainText(QStringLiteral("QUJD\nREVG"));
            test::click(test::child<QPushButton>(d, button));
        });
        test::click(find<QPushButton>("btnCodigoVinculacao"));
    }
    // "QUJD" and "REVG" were on two lines in the editor and are joined in the field.
    EXPECT_EQ(code->text(), QStringLiteral("QUJDREVG"));
}

// A change in one security-library list is applied, then the four lists show the libraries the
// component works with: OpenSSL, libcurl over OpenSSL and libxml2, whatever was chosen. Until a
// list is changed they show what CFe.ini holds.
TEST_F(WindowFixture, TheSecurityLibraryListsFollowTheComponentAfterAChange) {
    start();
    test::click(find<QPushButton>("btnConfiguracao"));
    const char* nomes[] = {"SSLLib", "CryptLib", "HttpLib", "XmlSignLib"};
    std::vector<QComboBox*> listas;
    for (const char* nome : nomes)
        listas.push_back(find<QComboBox>(nome));
    for (auto* l : listas)
        ASSERT_NE(l, nullptr);
    // The defaults of CFe.ini: libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom.
    EXPECT_EQ(listas[0]->currentText(), QStringLiteral("libCapicom"));
    EXPECT_EQ(listas[1]->currentText(), QStringLiteral("cryCapicom"));
    EXPECT_EQ(listas[2]->currentText(), QStringLiteral("httpWinINet"));
    EXPECT_EQ(listas[3]->currentText(), QStringLiteral("xsMsXmlCapicom"));

    for (std::size_t i = 0; i < listas.size(); ++i) {
        SCOPED_TRACE(nomes[i]);
        listas[i]->setFocus();
        QTest::keyClick(listas[i], Qt::Key_Up); // another entry, as the person picks it
        EXPECT_EQ(listas[0]->currentText(), QStringLiteral("libOpenSSL"));
        EXPECT_EQ(listas[1]->currentText(), QStringLiteral("cryOpenSSL"));
        EXPECT_EQ(listas[2]->currentText(), QStringLiteral("httpOpenSSL"));
        EXPECT_EQ(listas[3]->currentText(), QStringLiteral("xsLibXml2"));
    }
    test::click(find<QPushButton>("btnSalvar"));
    const auto ini = home() / "CFe.ini";
    EXPECT_EQ(iniValue(ini, "Certificado", "SSLLib"), "1");
    EXPECT_EQ(iniValue(ini, "Certificado", "CryptLib"), "1");
    EXPECT_EQ(iniValue(ini, "Certificado", "HttpLib"), "3");
    EXPECT_EQ(iniValue(ini, "Certificado", "XmlSignLib"), "4");
}
