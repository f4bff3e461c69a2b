/*
 * Builds the sign-in form from the last remembered values and turns its fields into SignInData
 * only when every check passes. The Ok button does not close the dialog; it emits signInAsked.
 * Take then parses the address, the agent ID and the extension in that order and stops at the
 * first failure. On success it fills both outputs and clears the password field and the problem
 * label. On failure it shows that check's reason, reworded when a known key word appears in it.
 */
#include "ui/sign_in_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "session/desk_args.h"
#include "settings/text_cp949.h"

namespace desk {

SignInDialog::SignInDialog(const RememberedSignIn& last, QWidget* parent) : QDialog(parent) {
  setObjectName("signInDialog");
  setWindowTitle(QStringLiteral("상담원 로그인"));
  auto* form = new QFormLayout(this);
  server_ = new QLineEdit(last.host, this);
  server_->setObjectName("signInServer");
  port_ = new QSpinBox(this);
  port_->setObjectName("signInPort");
  port_->setRange(1, 65535);
  port_->setValue(last.port);
  agent_ = new QLineEdit(last.agentId, this);
  agent_->setObjectName("signInAgent");
  agent_->setMaxLength(static_cast<int>(kMaxAgentIdBytes));
  password_ = new QLineEdit(this);
  password_->setObjectName("signInPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaxLength(static_cast<int>(kMaxPasswordBytes));
  extension_ = new QLineEdit(last.extension, this);
  extension_->setObjectName("signInExtension");
  // Five characters are enough for any extension up to 32767, the limit the error text names.
  extension_->setMaxLength(5);
  problem_ = new QLabel(this);
  problem_->setObjectName("signInProblem");
  problem_->setTextFormat(Qt::PlainText);
  problem_->setStyleSheet("color: #b71c1c");
  problem_->setWordWrap(true);
  form->addRow(QStringLiteral("CTI 서버"), server_);
  form->addRow(QStringLiteral("포트"), port_);
  form->addRow(QStringLiteral("상담원 ID"), agent_);
  form->addRow(QStringLiteral("비밀번호"), password_);
  form->addRow(QStringLiteral("내선번호"), extension_);
  form->addRow(problem_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("로그인"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
  form->addRow(buttons);
  // Ok only emits signInAsked; the dialog stays open until something else accepts or closes it.
  connect(buttons, &QDialogButtonBox::accepted, this, &SignInDialog::signInAsked);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setMinimumWidth(340);
  (agent_->text().isEmpty() ? agent_ : password_)->setFocus();
}

bool SignInDialog::Take(SignInData* out, RememberedSignIn* remember) {
  std::string host, why;
  // Used only when the address carried its own port.
  int parsedPort = kDefaultServerPort;
  const std::string typed = server_->text().trimmed().toStdString();
  // A port typed with the address wins over the port box.
  const bool withPort = typed.find(']') != std::string::npos ? typed.find("]:") != std::string::npos
                                                             : std::count(typed.begin(), typed.end(), ':') == 1;
  int extension = -1;
  // The agent ID is converted to CP949 before CheckAgentId, so the check sees the bytes that are
  // sent.
  const std::string agent = vantrik::ToCp949(agent_->text().trimmed());
  // Each empty branch ends the chain with why already set by the failing parser; only the last
  // branch runs when all three pass.
  if (!ParseServerAddress(typed, &host, &parsedPort, &why)) {
  } else if (!CheckAgentId(agent, &why)) {
  } else if (!ParseExtension(extension_->text().trimmed().toStdString(), &extension, &why)) {
  } else {
    const int port = withPort ? parsedPort : port_->value();
    out->host = QByteArray::fromStdString(host);
    out->port = port;
    out->agentId = QByteArray::fromStdString(agent);
    // The password is converted untrimmed, unlike the other fields, and its field is cleared right
    // after.
    out->password = QByteArray::fromStdString(vantrik::ToCp949(password_->text()));
    out->extension = extension;
    password_->clear();
    // The host is remembered as parsed, without a typed port; the password is never remembered.
    remember->host = QString::fromStdString(host);
    remember->port = port;
    remember->agentId = agent_->text().trimmed();
    remember->extension = extension_->text().trimmed();
    problem_->clear();
    return true;
  }
  // The first key found anywhere in why picks the text, so order matters: a reason mentioning
  // "port" gets the port text even if it also names the host.
  static const std::pair<const char*, const char*> kWords[] = {
      {"port", "포트는 1부터 65535까지의 숫자여야 합니다."},
      {"host", "CTI 서버 주소가 올바르지 않습니다."},
      {"server address", "CTI 서버 주소가 올바르지 않습니다."},
      {"agent ID", "상담원 ID를 확인하여 주십시오 (공백 없이 63바이트까지)."},
      {"extension", "내선번호는 0부터 32767까지의 숫자여야 합니다."},
  };
  // A reason with no known key is shown as it came.
  QString text = QString::fromStdString(why);
  for (const auto& [key, words] : kWords)
    if (why.find(key) != std::string::npos) {
      text = QString::fromUtf8(words);
      break;
    }
  problem_->setText(text);
  return false;
}

}  // namespace desk
