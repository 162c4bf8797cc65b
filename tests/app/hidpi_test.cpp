// The skin on a scaled screen. This program runs with QT_SCALE_FACTOR=2 (set
// before the application starts), so the offscreen screen has a device pixel
// ratio of 2 as a desktop scaled to 200 % has; faces at 1.25 and 1.5 are drawn
// explicitly. Sharp means drawn at the device's resolution: more detail than
// the 1x picture blown up pixel by pixel, and none of the in-between colours a
// smoothly scaled 1x picture smears along every edge.
#include <QApplication>
#include <QScreen>
#include <QSet>
#include <QTest>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/bitmap_file.h"
#include "app/picture_button.h"
#include "platform/byte_file.h"
#include "app/skin.h"
#include "tests/app/app_fixture.h"

namespace fs = std::filesystem;
using app_test::DataFolder;
using app_test::MessageCapture;

namespace {

// The part of an image at device pixel ratio `ratio` that covers the logical
// rectangle `logical`.
QImage Region(const QImage& image, const QRect& logical, qreal ratio) {
    const QRect device(qRound(logical.x() * ratio), qRound(logical.y() * ratio), qRound(logical.width() * ratio),
                       qRound(logical.height() * ratio));
    QImage part = image.copy(device).convertToFormat(QImage::Format_RGB32);
    part.setDevicePixelRatio(1);
    return part;
}

// 2 x 2 blocks (on the even grid) whose four pixels differ: zero for a 1x
// picture blown up pixel by pixel, many for one drawn at 2x.
int MixedBlocks(const QImage& image) {
    int mixed = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb a = image.pixel(x, y);
            if (image.pixel(x + 1, y) != a || image.pixel(x, y + 1) != a || image.pixel(x + 1, y + 1) != a) ++mixed;
        }
    }
    return mixed;
}

// Pixels farther than `tolerance` (summed over the channels) from both the
// background and the ink colour: the in-between grey levels along edges.
int InBetweenPixels(const QImage& image, QRgb background, QRgb ink, int tolerance = 24) {
    const auto distance = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
    };
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (distance(pixel, background) > tolerance && distance(pixel, ink) > tolerance) ++count;
        }
    }
    return count;
}

// The 1x picture as a screen at 2x would show it without the skin's help.
QImage SmoothlyDoubled(const QImage& image) {
    QImage plain = image.convertToFormat(QImage::Format_RGB32);
    plain.setDevicePixelRatio(1);
    return plain.scaled(plain.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
QImage PixelDoubled(const QImage& image) {
    QImage plain = image.convertToFormat(QImage::Format_RGB32);
    plain.setDevicePixelRatio(1);
    return plain.scaled(plain.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

}  // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void theScreenIsScaled();
    void facesKeepTheirLogicalSizeAtEveryRatio_data();
    void facesKeepTheirLogicalSizeAtEveryRatio();
    void buttonCaptionsAreDrawnAtTheDeviceResolution_data();
    void buttonCaptionsAreDrawnAtTheDeviceResolution();
    void frameCaptionsAreDrawnAtTheDeviceResolution();
    void theWindowKeepsItsLayoutAndShowsTheSharpSkin();
    void aButtonRedrawsItsFacesForTheRatioItIsShownAt();
    void dataPicturesAreTakenAtTwiceTheResolution();
    void dataPicturesFallBackToTheirOwnResolution_data();
    void dataPicturesFallBackToTheirOwnResolution();
};

void HiDpiTest::theScreenIsScaled() {
    QCOMPARE(qGuiApp->devicePixelRatio(), 2.0);
    QCOMPARE(skin::DeviceRatio(), 2.0);
}

void HiDpiTest::facesKeepTheirLogicalSizeAtEveryRatio_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("1.25x") << 1.25;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("2x") << 2.0;
}

void HiDpiTest::facesKeepTheirLogicalSizeAtEveryRatio() {
    QFETCH(qreal, ratio);
    struct Case {
        skin::Faces faces;
        QSize size;
    };
    const std::vector<Case> cases = {
        {skin::LargeButton(skin::LargeIcon::Binoculars, QStringLiteral("поиск"), ratio), QSize(78, 66)},
        {skin::MinimiseButton(ratio), QSize(23, 23)},
        {skin::CloseButton(skin::kTitleGreen, ratio), QSize(29, 29)},
        {skin::NotepadButton(ratio), QSize(55, 47)},
        {skin::MagnifierButton(ratio), QSize(55, 47)},
        {skin::LetterButton(QStringLiteral("Q"), ratio), QSize(25, 25)},
        {skin::CaptionButton(QStringLiteral("сокращения"), ratio), QSize(117, 20)},
        {skin::HelpButton(ratio), QSize(20, 20)},
    };
    for (const Case& c : cases) {
        QCOMPARE(c.faces.normal.devicePixelRatio(), ratio);
        // The face under the pointer is drawn after its maker has returned,
        // at the same ratio as the normal one.
        QCOMPARE(c.faces.Hover().size(), c.faces.normal.size());
        QCOMPARE(c.faces.Hover().devicePixelRatio(), ratio);
        QCOMPARE(c.faces.normal.width(), qRound(c.size.width() * ratio));
        QCOMPARE(c.faces.normal.height(), qRound(c.size.height() * ratio));
        PictureButton button(c.faces, nullptr);
        QCOMPARE(button.size(), c.size);
        // Keying out the transparent colour keeps the ratio: the face is shown
        // at its logical size, not at its pixel size.
        QCOMPARE(button.CurrentFace().devicePixelRatio(), ratio);
        QCOMPARE(button.CurrentFace().toImage().pixelColor(0, 0).alpha(), 0);
    }
    const QImage background = skin::Background(ratio);
    QCOMPARE(background.deviceIndependentSize().toSize(), QSize(640, 480));
    QCOMPARE(background.size(), QSize(qRound(640 * ratio), qRound(480 * ratio)));
    QCOMPARE(skin::ModePanel(QStringLiteral("поиск"), QSize(186, 185), ratio).deviceIndependentSize().toSize(),
             QSize(186, 185));
    QCOMPARE(skin::ArticlePanel(ratio).deviceIndependentSize().toSize(), QSize(350, 300));
}

void HiDpiTest::buttonCaptionsAreDrawnAtTheDeviceResolution_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1.25x") << 1.25;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("2x") << 2.0;
}

void HiDpiTest::buttonCaptionsAreDrawnAtTheDeviceResolution() {
    QFETCH(qreal, ratio);
    // The caption strip of a large button (its lower 18 rows) and the caption
    // of the abbreviations button.
    struct Case {
        skin::Faces one, scaled;
        QRect caption;
    };
    const std::vector<Case> cases = {
        {skin::LargeButton(skin::LargeIcon::Book, QStringLiteral("словарь"), 1),
         skin::LargeButton(skin::LargeIcon::Book, QStringLiteral("словарь"), ratio), QRect(0, 48, 78, 18)},
        {skin::CaptionButton(QStringLiteral("сокращения"), 1), skin::CaptionButton(QStringLiteral("сокращения"), ratio),
         QRect(8, 3, 100, 14)},
    };
    const QRgb ink = qRgb(0, 0, 0);
    for (const Case& c : cases) {
        const QImage one = Region(c.one.normal, c.caption, 1);
        const QImage scaled = Region(c.scaled.normal, c.caption, ratio);
        const QImage smooth = one.scaled(scaled.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Faces are drawn without blending: every pixel of the scaled caption
        // is the face's own colour or the ink, while a smoothly scaled 1x face
        // smears grey levels along every stroke.
        const QRgb face = scaled.pixel(0, 0);
        const int sharp = InBetweenPixels(scaled, face, ink);
        const int smeared = InBetweenPixels(smooth, face, ink);
        QVERIFY2(sharp * 10 < smeared, qPrintable(QStringLiteral("%1 vs %2").arg(sharp).arg(smeared)));
        QVERIFY(DistinctColours(scaled) <= DistinctColours(one) + 1);
        if (ratio == 2.0) {
            // Finer than 2 x 2 pixel blocks: the glyphs were rasterised at 2x,
            // not blown up from 1x.
            const QImage blown = PixelDoubled(one);
            QVERIFY(scaled != blown);
            QVERIFY2(MixedBlocks(scaled) > 20, qPrintable(QString::number(MixedBlocks(scaled))));
            QCOMPARE(MixedBlocks(blown), 0);
        }
    }
}

void HiDpiTest::frameCaptionsAreDrawnAtTheDeviceResolution() {
    // "алфавит" in the frame of the letter buttons: antialiased text, so both
    // renderings have grey levels, but at 2x they hug the strokes (one device
    // pixel wide) where the scaled 1x text has them two or more wide.
    const QRect caption(456, 298, 70, 16);
    const QImage one = Region(skin::Background(1), caption, 1);
    const QImage two = Region(skin::Background(2), caption, 2);
    const QImage smooth = SmoothlyDoubled(one);
    const QRgb orange = skin::kToolOrange.rgb();
    const QRgb ink = qRgb(40, 24, 8);
    QVERIFY(MixedBlocks(two) > 20);
    const int sharp = InBetweenPixels(two, orange, ink);
    const int smeared = InBetweenPixels(smooth, orange, ink);
    QVERIFY2(sharp > 0, "the caption is missing");
    QVERIFY2(sharp * 4 < smeared * 3, qPrintable(QStringLiteral("%1 vs %2").arg(sharp).arg(smeared)));
}

void HiDpiTest::theWindowKeepsItsLayoutAndShowsTheSharpSkin() {
    DataFolder data;
    REQUIRE_DATA(data);
    MessageCapture capture;
    TForm1 form(data.Root(), nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(640, 480));
    QCOMPARE(form.devicePixelRatioF(), 2.0);
    QCOMPARE(form.Button(7)->geometry(), QRect(5, 39, 78, 66));
    QCOMPARE(form.Button(17)->geometry(), QRect(482, 422, 117, 20));
    QCOMPARE(form.RichEdit1->geometry(), QRect(18, 122, 405, 293));

    const QImage shot = form.grab().toImage();
    QCOMPARE(shot.size(), QSize(1280, 960));
    // The caption of назад as the window shows it, the frame caption алфавит
    // of the background and the letter button A: all drawn at 2x, not blown
    // up (a blown-up picture has no mixed 2 x 2 block on the even grid).
    for (const QRect& logical : {QRect(5, 39 + 48, 78, 18), QRect(456, 298, 70, 16),
                                 form.LetterButton(1)->geometry()}) {
        const QImage two = Region(shot, logical, 2);
        QVERIFY2(MixedBlocks(two) > 20, qPrintable(QString::number(MixedBlocks(two))));
    }
    // The caption of назад is black on the orange tool strip (the face's
    // green is see-through): at 2x nothing in between, where faces scaled up
    // smoothly would leave blends of ink, green and orange along every stroke.
    const QImage caption = Region(shot, QRect(5, 39 + 48, 78, 18), 2);
    const int in_between = InBetweenPixels(caption, skin::kToolOrange.rgb(), qRgb(0, 0, 0));
    QVERIFY2(in_between * 50 < caption.width() * caption.height(), qPrintable(QString::number(in_between)));
    QCOMPARE(form.Button(7)->CurrentFace().devicePixelRatio(), 2.0);
    QVERIFY(capture.texts.isEmpty());
}

void HiDpiTest::aButtonRedrawsItsFacesForTheRatioItIsShownAt() {
    // Faces made for a 1x screen, shown on this 2x one.
    QWidget window;
    window.resize(100, 100);
    auto* button = new PictureButton(skin::LetterButton(QStringLiteral("W"), 1), &window);
    QCOMPARE(button->CurrentFace().devicePixelRatio(), 1.0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button->grab();  // paints it
    QCOMPARE(button->CurrentFace().devicePixelRatio(), 2.0);
    QCOMPARE(button->size(), QSize(25, 25));
}

void HiDpiTest::dataPicturesAreTakenAtTwiceTheResolution() {
    DataFolder data;
    REQUIRE_DATA(data);
    // mkdata draws each picture twice: at 1x and at exactly twice the size.
    for (const char* name : {"splash", "splash_about"}) {
        const QImage one(QString::fromStdString(data.Path(std::string("data/cfg/") + name + ".bmp").string()));
        const QImage two(QString::fromStdString(data.Path(std::string("data/cfg/") + name + "@2x.bmp").string()));
        QVERIFY(!one.isNull());
        QCOMPARE(two.size(), one.size() * 2);
    }
    const std::string splash = data.Root() + "data/cfg/splash.bmp";
    const QImage plain = app::LoadBitmapFile(splash, 1);
    QCOMPARE(plain.devicePixelRatio(), 1.0);
    QCOMPARE(plain.size(), QSize(349, 249));
    // On this 2x screen: the 2x picture, at the picture's logical size, with
    // its title drawn at 2x rather than blown up.
    const QImage sharp = app::LoadBitmapFile(splash);
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(sharp.deviceIndependentSize().toSize(), QSize(349, 249));
    const QRect title(80, 48, 260, 90);
    QVERIFY2(MixedBlocks(Region(sharp, title, 2)) > 20, "the 2x splash title is blown up");
    QVERIFY(Region(sharp, title, 2) != PixelDoubled(Region(plain, title, 1)));
    // At 1.5 the 2x picture is brought down to the screen's ratio.
    const QImage between = app::LoadBitmapFile(splash, 1.5);
    QCOMPARE(between.devicePixelRatio(), 1.5);
    QCOMPARE(between.size(), QSize(524, 374));

    // The splash window shows it at its place and size.
    QPointer<TSplashForm> form = new TSplashForm(data.Root());
    QCOMPARE(form->Image1->pixmap().devicePixelRatio(), 2.0);
    delete form.data();
}

void HiDpiTest::dataPicturesFallBackToTheirOwnResolution_data() {
    QTest::addColumn<QString>("doubled");
    QTest::newRow("missing") << QString();
    QTest::newRow("not a bitmap") << QStringLiteral("not a bitmap");
    QTest::newRow("wrong size") << QStringLiteral("1x");
}

void HiDpiTest::dataPicturesFallBackToTheirOwnResolution() {
    QFETCH(QString, doubled);
    DataFolder data;
    REQUIRE_DATA(data);
    const fs::path two = data.Path("data/cfg/splash@2x.bmp");
    fs::remove(two);
    if (doubled == QStringLiteral("1x"))
        fs::copy_file(data.Path("data/cfg/splash.bmp"), two);
    else if (!doubled.isEmpty())
        test_support::WriteFile(two, doubled.toStdString());
    const QImage image = app::LoadBitmapFile(data.Root() + "data/cfg/splash.bmp");
    QCOMPARE(image.devicePixelRatio(), 1.0);
    QCOMPARE(image.size(), QSize(349, 249));

    // Only the picture itself decides: without it, the 2x one is not taken.
    fs::remove(data.Path("data/cfg/splash.bmp"));
    fs::copy_file(data.Path("data/cfg/splash_about@2x.bmp"), two, fs::copy_options::overwrite_existing);
    QVERIFY_THROWS_EXCEPTION(platform::EInOutError, app::LoadBitmapFile(data.Root() + "data/cfg/splash.bmp"));
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hidpi_test.moc"
