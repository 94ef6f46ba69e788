/*
 * Builds the about box with placeholder texts, then fills in the program's title, version and
 * description when the form loads. OK unloads the form, while the second button looks up the
 * Windows system-information tool in the registry, first by its full path and then by its folder,
 * and starts it. Starting goes through a replaceable function held in one static, so a substitute
 * applies to every instance of the form. When nothing can be started, a message is logged instead.
 */
#include "windows/frmAbout2.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QProcess>
#include <QVBoxLayout>

#include "link/log.h"
#include "windows/program_end.h"
#include "windows/program_info.h"

namespace {

// Holds the replacement starter. It is empty until one is set, and being built on first use it can
// be set before any form exists.
frmAbout2::ProgramStarter& starter() {
    static frmAbout2::ProgramStarter s;
    return s;
}

bool startProgram(const QString& program) {
    // An empty std::function tests false and leads to the real process start; calling it would
    // throw.
    if (starter()) return starter()(program);
    return QProcess::startDetached(program, QStringList());
}

void drawLogo(forms::PictureBox& pic) {
    QImage& img = pic.Image();
    // Everything is placed from the image's size: at 64 x 64 the disc is centred on (32, 26) with
    // radius 12, so it ends at 38, above the text strip that starts at 46.
    img.fill(QColor(16, 32, 80));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QPointF(img.width() / 2.0, img.height() / 2.0 - 6), 12, 12);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRect(0, img.height() - 18, img.width(), 16), Qt::AlignCenter, QStringLiteral("Tessaron"));
    // The painter has to let go of the image before the refresh shows it.
    p.end();
    pic.Refresh();
}

}  // namespace

frmAbout2::frmAbout2() {
    setWindowTitle(QStringLiteral("Tessaron's General Purpose USB to I2C Communications"));

    picMorvaneLogo = new forms::PictureBox(64, 64, this);
    drawLogo(*picMorvaneLogo);
    lblTitle = new QLabel(QStringLiteral("Application Title"));
    QFont tf = lblTitle->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    lblTitle->setFont(tf);
    lblVersion = new QLabel(QStringLiteral("Version"));
    lblDescription = new QLabel(QStringLiteral("App Description"));
    lblDescription->setWordWrap(true);
    lblDisclaimer[0] = new QLabel(QStringLiteral("ACCURACY OF INFORMATION"));
    lblDisclaimer[1] = new QLabel(QStringLiteral(
        "The information shown by this program may contain errors. Tessaron may change its products and "
        "programs at any time without notice."));
    lblDisclaimer[1]->setWordWrap(true);
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."));

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addWidget(lblDescription);
    texts->addStretch();
    auto* head = new QHBoxLayout;
    head->addWidget(picMorvaneLogo, 0, Qt::AlignTop);
    head->addSpacing(10);
    head->addLayout(texts, 1);

    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();
    auto* disclaimer = new QVBoxLayout;
    disclaimer->addWidget(lblDisclaimer[0]);
    disclaimer->addWidget(lblDisclaimer[1]);
    auto* foot = new QHBoxLayout;
    foot->addLayout(disclaimer, 1);
    foot->addSpacing(10);
    foot->addLayout(buttons);

    // The labels and buttons were created without a parent; they become children of the form,
    // which then owns them, when their layouts are added to this one.
    auto* v = new QVBoxLayout(this);
    v->addLayout(head);
    v->addWidget(rule);
    v->addLayout(foot);
    setMinimumWidth(420);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
}

void frmAbout2::Form_Load() {
    const win::ProgramInfo p = win::Program();
    setWindowTitle(QStringLiteral("About ") + p.title);
    lblVersion->setText(QStringLiteral("Version %1.%2.%3").arg(p.major).arg(p.minor).arg(p.revision));
    lblDescription->setText(p.description);
    lblTitle->setText(p.title);
}

// The cancel argument is left unnamed and untouched, so this form never refuses to close.
void frmAbout2::Form_Unload(bool&) {
    win::EndIfNoWindowShown();
}

void frmAbout2::cmdOK_Click() {
    Unload();
}

void frmAbout2::cmdSysInfo_Click() {
    StartSysInfo();
}

void frmAbout2::SetProgramStarter(ProgramStarter s) {
    starter() = std::move(s);
}

bool frmAbout2::GetKeyValue(registry::HKEY KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                            QString& KeyVal) {
    return registry::GetKeyValue(KeyRoot, KeyName, SubKeyRef, KeyVal);
}

void frmAbout2::StartSysInfo() {
    QString path;
    // The value under the first key is used as the program itself, the one under the second only
    // as its folder. The second is looked up only if the first cannot be read; a first path that
    // does not start goes straight to the message.
    if (GetKeyValue(registry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), path)) {
        if (startProgram(path)) return;
    } else if (GetKeyValue(registry::HKEY_LOCAL_MACHINE,
                           QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), path)) {
        const QString tool = path + QDir::separator() + QStringLiteral("MSINFO32.EXE");
        // The registry names only a folder, so the file is checked before the start; a failure of
        // either falls through to the message.
        if (QFileInfo::exists(tool) && startProgram(tool)) return;
    }
    lnk::LogMsg(QStringLiteral("System Information Is Unavailable At This Time"), lnk::kCrLf);
}
