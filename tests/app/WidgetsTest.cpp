// The window's helpers: number formats, file filters, the slideshow rule and the certificate
// picker.
#include "app/CertificatePicker.h"
#include "app/CommonDialogs.h"
#include "app/Formatting.h"
#include "app/Slideshow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet;

// Each row gives a value, a minimum and a maximum number of decimals, and the Brazilian form with
// "." between thousands and "," before decimals. Digits past the minimum appear only when they are
// not trailing zeros, so 1234.5 with 2 to 3 decimals keeps "50" while 2 with 0 to 4 shows no comma
// at all.
TEST(Formatting, MasksOfTheGrids) {
    const struct {
        double value;
        int minDecimals, maxDecimals;
        const char* text;
    } cases[] = {
        {1234.5, 2, 3, "1.234,50"}, // ",0.00#": two decimals at least
        {3.1254, 2, 3, "3,125"},    // the third only when needed
        {3.1255, 2, 3, "3,126"},    // halves away from zero
        {1234567.891, 2, 2, "1.234.567,89"},
        {0, 2, 2, "0,00"},
        {-0.001, 2, 2, "0,00"}, // no "-0,00"
        {-1500.25, 2, 2, "-1.500,25"},
        {999.999, 2, 2, "1.000,00"}, // rounding carries into the thousands
        {1.235, 0, 4, "1,235"},
        {2, 0, 4, "2"},
    };
    for (const auto& c : cases) {
        // Names the failing row in the message, since all rows share one EXPECT line.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::formatNumber(c.value, c.minDecimals, c.maxDecimals).toStdString(), c.text);
    }
    // A value with no decimal form gives empty text, so a cell stays blank.
    EXPECT_TRUE(app::formatNumber(std::numeric_limits<double>::infinity(), 2, 2).isEmpty());
}

// The input alternates label and pattern, separated by "|", and Qt wants one "label (patterns)"
// entry per pair, joined by ";;". A label that already carries its pattern must not get it twice,
// ";" between patterns becomes a space, and "*.*" becomes "*", which also matches names without a
// dot.
TEST(CommonDialogs, FiltersInQtForm) {
    EXPECT_EQ(app::qtFileFilter(QStringLiteral("Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*")),
              QStringLiteral("Arquivos XML (*.XML);;Todos os Arquivos (*)"));
    EXPECT_EQ(app::qtFileFilter(QStringLiteral("Imagens|*.bmp;*.jpg")), QStringLiteral("Imagens (*.bmp *.jpg)"));
    EXPECT_EQ(app::qtFileFilter(QString()), QString());
}

TEST(Slideshow, ShowsTheJpegPicturesInTurnAndSkipsTheRest) {
    QTemporaryDir dir;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // QImage::save picks the format from the suffix, so b.png really is a PNG. The mixed spellings
    // of the others check that the suffix is matched without regard to case.
    for (const char* name : {"a.jpg", "b.png", "c.JPEG", "d.Jpg"})
        ASSERT_TRUE(image.save(dir.filePath(QString::fromUtf8(name))));
    QLabel picture;
    picture.resize(40, 40);
    app::Slideshow show(&picture);
    show.load(dir.path());
    EXPECT_EQ(show.files(), (QStringList{dir.filePath("a.jpg"), dir.filePath("c.JPEG"), dir.filePath("d.Jpg")}));

    QStringList shown;
    // Three files and four ticks: the fourth must wrap round to a.jpg.
    for (int tick = 0; tick < 4; ++tick) {
        show.tick();
        shown << QFileInfo(show.current()).fileName();
        EXPECT_FALSE(picture.pixmap().isNull());
    }
    EXPECT_EQ(shown, (QStringList{"a.jpg", "c.JPEG", "d.Jpg", "a.jpg"}));

    // A picture removed after loading clears the control for its turn, and the show goes on.
    ASSERT_TRUE(QFile::remove(dir.filePath("c.JPEG")));
    // This fifth tick is the turn of c.JPEG, the second file. The list made by load() still holds
    // it, so tag() reads 2 and the next tick moves on to d.Jpg.
    show.tick();
    EXPECT_TRUE(picture.pixmap().isNull());
    EXPECT_EQ(show.tag(), 2);
    show.tick();
    EXPECT_EQ(QFileInfo(show.current()).fileName(), QStringLiteral("d.Jpg"));
}

TEST(Slideshow, EmptyOrMissingFolderLeavesThePictureAlone) {
    QTemporaryDir dir;
    QLabel picture;
    QPixmap logo(4, 4);
    logo.fill(Qt::blue);
    picture.setPixmap(logo);
    app::Slideshow show(&picture);
    // The first folder exists but is empty and the second was never created; both must behave
    // alike, with the position left at 0.
    for (const QString& folder : {dir.path(), dir.filePath("nao-existe")}) {
        show.load(folder);
        show.tick();
        EXPECT_EQ(show.tag(), 0);
        // Copies of a pixmap share its cacheKey, so an equal key shows that the label still holds
        // the logo and not a redrawn picture.
        EXPECT_EQ(picture.pixmap().cacheKey(), logo.cacheKey());
    }
}

namespace {

// Only the serial and the CNPJ vary, as the tests tell rows apart by the first and filter on the
// second.
config::CertificateInfo cert(const char* serial, const char* cnpj) {
    config::CertificateInfo c;
    c.serialNumber = serial;
    c.razaoSocial = "EMPRESA";
    c.cnpj = cnpj;
    c.validade = "31/12/2030";
    c.certificadora = "AC";
    return c;
}

} // namespace

TEST(CertificatePicker, ListsOnlyCertificatesWithACnpj) {
    config::CertificateListing listing;
    // 0B has no CNPJ and is left out, so grid row 1 is the listing's third entry. A picker that
    // used the row number as an index into the listing would return 0B here.
    listing.certificates = {cert("0A", "11222333000181"), cert("0B", ""), cert("0C", "99888777000166")};
    app::CertificatePicker picker(listing, QStringLiteral("/tmp/Certificados"));
    QTableWidget* grid = picker.grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("0A"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("0C"));
    const QStringList titles = {"Num.Série", "Razão Social", "CNPJ", "Validade", "Certificadora"};
    const int widths[] = {220, 250, 120, 80, 150};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), titles[c]);
        EXPECT_EQ(grid->columnWidth(c), widths[c]);
    }
    grid->selectRow(1);
    EXPECT_EQ(picker.selectedSerial(), QStringLiteral("0C"));
}

// The only certificate is filtered out, yet the grid keeps one blank row. Callers must therefore
// test the serial for emptiness and not rely on the row count.
TEST(CertificatePicker, WithoutCertificatesOneEmptyRowGivesAnEmptySerial) {
    config::CertificateListing listing;
    listing.certificates = {cert("0B", "")};
    app::CertificatePicker picker(listing, QStringLiteral("/tmp/Certificados"));
    EXPECT_EQ(picker.grid()->rowCount(), 1);
    EXPECT_EQ(picker.selectedSerial(), QString());
}
