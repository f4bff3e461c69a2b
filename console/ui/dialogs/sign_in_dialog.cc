/*
 * Builds the modal sign-in form for the CTI server address, company ID, login ID and password, and
 * shows where the operation log would go. The constructor fills the first three fields from the
 * stored login hand-over. The sign-in button runs only bSignInClick. That method checks the typed
 * values with CheckSignInFields and writes them with WriteLoginHandover. A refusal or a failed
 * write keeps the dialog open with a reason in lProblem, and only a full success accepts.
 * RunSignInDialog runs the dialog and reports whether that happened.
 */
#include "ui/dialogs/sign_in_dialog.h"

#include <unistd.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "registry.h"
#include "settings/app_texts.h"
#include "settings/login_handover.h"
#include "settings/operation_log_dir.h"
#include "settings/sign_in_request.h"
#include "settings/text_cp949.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Indexed by the SignInField value here and by position in the constructor's loop, so the order
// must follow the enum's order and the order of the edits.
const char* const kFieldCaptions[] = {"CTI 서버 주소", "회사 ID", "로그인 ID", "비밀번호"};

// Builds one line led by the faulty field's caption. For kTooLong it names the byte limit that
// applies: kMaxServerBytes for the server, kMaxFieldBytes for the rest.
QString ProblemText(const SignInProblem& p) {
  const QString field = U(kFieldCaptions[static_cast<int>(p.field)]);
  switch (p.fault) {
    case SignInFault::kEmpty: return U("%1: 비어 있습니다.").arg(field);
    case SignInFault::kTooLong:
      return U("%1: 너무 깁니다 (최대 %2바이트).")
          .arg(field)
          .arg(p.field == SignInField::kServer ? kMaxServerBytes : kMaxFieldBytes);
    case SignInFault::kNotAnAddress: return U("%1: IP 주소나 호스트 이름이 아닙니다.").arg(field);
    case SignInFault::kControl: return U("%1: 제어 문자는 쓸 수 없습니다.").arg(field);
    case SignInFault::kBlankAround: return U("%1: 앞뒤에 공백이 있습니다.").arg(field);
    case SignInFault::kNotCp949: return U("%1: 저장할 수 없는 문자가 있습니다.").arg(field);
  }
  // Reached only for a fault value that no case names, and then shows just the caption.
  return field;
}

// Where the console started now would write its log, without making the folder.
QString LogPlace() {
  // A "Log" folder under the current working directory takes precedence over the state log
  // directory.
  if (QFileInfo(QStringLiteral("Log")).isDir()) return QDir::current().absoluteFilePath(QStringLiteral("Log"));
  return QString::fromStdString(StateLogDirectory());
}

}  // namespace

SignInDialog::SignInDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SignInDialog"));
  setWindowTitle(U(kAppTitle) + U(" - 로그인"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(U("콘솔이 CTI 서버에 관리자로 로그인할 정보를 입력하십시오."), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout();
  // Pointers to the member pointers let one loop create, name and add the four edits in caption
  // order.
  QLineEdit** edits[] = {&eServer, &eCompany, &eLogin, &ePassword};
  const char* names[] = {"eServer", "eCompany", "eLogin", "ePassword"};
  for (int i = 0; i < 4; ++i) {
    *edits[i] = new QLineEdit(this);
    (*edits[i])->setObjectName(QString::fromLatin1(names[i]));
    form->addRow(U(kFieldCaptions[i]), *edits[i]);
  }
  ePassword->setEchoMode(QLineEdit::Password);
  eServer->setPlaceholderText(U("예: 192.168.0.10"));
  layout->addLayout(form);

  lProblem = new QLabel(this);
  lProblem->setObjectName(QStringLiteral("lProblem"));
  lProblem->setStyleSheet(QStringLiteral("color: #c00000"));
  lProblem->setWordWrap(true);
  lProblem->hide();
  layout->addWidget(lProblem);

  lLogPlace = new QLabel(U("운영 로그: %1").arg(LogPlace()), this);
  lLogPlace->setObjectName(QStringLiteral("lLogPlace"));
  lLogPlace->setWordWrap(true);
  lLogPlace->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(lLogPlace);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  bSignIn = buttons->addButton(U("로그인"), QDialogButtonBox::AcceptRole);
  bSignIn->setObjectName(QStringLiteral("bSignIn"));
  bSignIn->setDefault(true);
  layout->addWidget(buttons);
  // Accepting is bSignInClick's decision, not the button box's.
  connect(bSignIn, &QPushButton::clicked, this, &SignInDialog::bSignInClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The password is never filled in from the stored hand-over, so it must be typed each time.
  const LoginHandover current = ReadLoginHandover();
  eServer->setText(FromCp949(current.server));
  eCompany->setText(FromCp949(current.companyId));
  eLogin->setText(FromCp949(current.loginId));
  (eServer->text().isEmpty() ? eServer : ePassword)->setFocus();
  setMinimumWidth(420);
}

void SignInDialog::bSignInClick() {
  const LoginHandover typed{eServer->text().toStdString(), eCompany->text().toStdString(),
                            eLogin->text().toStdString(), ePassword->text().toStdString()};
  LoginHandover handover;
  SignInProblem problem;
  // Anything but kSignInDone is a refusal, and problem.field chooses both the caption in the
  // message and the edit that gets the focus.
  if (CheckSignInFields(typed, &handover, &problem) != kSignInDone) {
    lProblem->setText(ProblemText(problem));
    lProblem->show();
    QLineEdit* const fields[] = {eServer, eCompany, eLogin, ePassword};
    fields[static_cast<int>(problem.field)]->setFocus();
    return;
  }
  // A non-zero code is a failed write. The dialog stays open with the fields kept, so the user can
  // try again.
  const long rc = WriteLoginHandover(handover);
  if (rc != 0) {
    lProblem->setText(U("레지스트리에 쓸 수 없습니다 (%1, 오류 %2).")
                          .arg(QString::fromStdString(platform::RegistryDirectory()))
                          .arg(rc));
    lProblem->show();
    return;
  }
  // Accepting only after a successful write is what makes RunSignInDialog's true mean the
  // hand-over is stored.
  accept();
}

bool RunSignInDialog(QWidget* parent) {
  SignInDialog dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vantrik
