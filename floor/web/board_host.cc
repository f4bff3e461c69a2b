#include "web/board_host.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <ctime>

#include "settings/console_state.h"
#include "settings/text_cp949.h"

namespace vantrik {

WebBoard::WebBoard(const BoardSettings& settings, const Hooks& hooks) : settings_(settings), hooks_(hooks) {
  gather_.setSingleShot(true);
  gather_.setInterval(0);
  connect(&gather_, &QTimer::timeout, this, &WebBoard::Flush);
}

WebBoard::~WebBoard() {
  // The server's code is the module's: it goes before the module could.
  delete server_;
}

void WebBoard::Log(const QString& text) const {
  if (hooks_.log) hooks_.log(ToCp949(text));
}

QString WebBoard::ModulePath(const std::string& programDir) {
  const QString beside = QString::fromStdString(programDir) + QStringLiteral("/vantrik-web.so");
  if (QFileInfo::exists(beside)) return beside;
  return QStringLiteral(VANTRIK_WEB_MODULE_DIR "/vantrik-web.so");
}

std::unique_ptr<WebBoard> WebBoard::Open(const ConfigPaths& paths, const Hooks& hooks) {
  const auto complain = [&hooks](const QString& text) {
    if (hooks.log) hooks.log(ToCp949(text));
    if (hooks.message) hooks.message(text);
  };
  ProfileFile profile;
  BoardSettings settings;
  std::string error;
  if (!profile.Load(paths.read)) return nullptr;  // the colours' reading has said so
  if (ReadBoardSettings(profile, &settings, &error) != kBoardSettingsOk) {
    // A board asked for but wrongly set is not started on a guess.
    complain(QString::fromUtf8("웹 상황판 설정 오류 [%1] %2").arg(QString::fromLatin1(kBoardSection), QString::fromStdString(error)));
    return nullptr;
  }
  if (!settings.enabled) return nullptr;

  std::unique_ptr<WebBoard> board(new WebBoard(settings, hooks));
  bool tokenMade = false;
  if (!hooks.tokenFile.empty()) {
    std::string tokenError;
    if (LoadOrMakeTokenFile(hooks.tokenFile, &board->settings_.token, &tokenMade, &tokenError) != 0) {
      complain(QString::fromUtf8("웹 상황판: 토큰을 만들 수 없어 시작하지 않습니다: %1").arg(QString::fromStdString(tokenError)));
      return nullptr;
    }
  } else if (settings.token.empty()) {
    board->settings_.token = MakeBoardToken();
    if (board->settings_.token.empty()) {
      complain(QString::fromUtf8("웹 상황판: 토큰을 만들 수 없어 시작하지 않습니다"));
      return nullptr;
    }
    tokenMade = true;
    std::string saveError;
    const std::string token = board->settings_.token;
    if (!SaveValues(paths, [&token](ProfileFile* p) { p->WriteString(kBoardSection, "TOKEN", token); }, &saveError)) {
      // The board runs with it all the same; the address in the log still opens it today.
      board->Log(QString::fromUtf8("웹 상황판: 토큰을 저장하지 못했습니다: %1").arg(QString::fromStdString(saveError)));
    }
  }

  const QString where = QString::fromStdString(settings.address) + QLatin1Char(':') + QString::number(settings.port);
  board->module_.setFileName(ModulePath(Globals().ProgramDir));
  const auto make = reinterpret_cast<BoardServerNewFn>(board->module_.resolve(kBoardServerNewSymbol));
  if (make == nullptr) {
    complain(QString::fromUtf8("웹 상황판 모듈을 읽을 수 없습니다: %1").arg(board->module_.errorString()));
    return nullptr;
  }
  BoardServerOptions options;
  // Certificate and key files named without a folder are looked for beside Config.ini.
  const auto besideConfig = [&paths](const std::string& file) {
    if (file.empty() || file[0] == '/') return file;
    return QFileInfo(QString::fromStdString(paths.read)).dir().filePath(QString::fromStdString(file)).toStdString();
  };
  options.certFile = besideConfig(settings.certFile);
  options.keyFile = besideConfig(settings.keyFile);
  options.address = settings.address;
  options.port = settings.port;
  options.token = board->settings_.token;
  options.maxViewers = hooks.maxViewers > 0 ? hooks.maxViewers : settings.maxViewers;
  WebBoard* self = board.get();
  options.fullState = [self] {
    self->Flush();
    return self->model_.Full();
  };
  options.log = [self](const std::string& utf8) { self->Log(QString::fromStdString(utf8)); };
  board->server_ = make(&options);
  if (board->server_ == nullptr) {
    complain(QString::fromUtf8("웹 상황판 모듈을 읽을 수 없습니다: %1").arg(board->module_.fileName()));
    return nullptr;
  }
  const int started = board->server_->Start(&error);
  if (started != kBoardStarted) {
    // A certificate or key that cannot be used leaves the board off (kBoardTlsFailed): the
    // reason names the file.
    const QString why = started == kBoardPortInUse ? QString::fromUtf8("포트를 이미 사용 중입니다") : QString::fromStdString(error);
    complain(QString::fromUtf8("웹 상황판을 열 수 없습니다: %1 (%2). 상황판 없이 계속합니다.").arg(where, why));
    return nullptr;
  }
  if (settings.certFile.empty() && !LoopbackBoardAddress(settings.address)) {
    // Served to the network in clear, as asked; the supervisor is told once what that means.
    complain(QString::fromUtf8("웹 상황판이 암호화 없이 %1 에서 열립니다: 토큰이 네트워크에 그대로 전달됩니다. "
                               "[WEB BOARD] CERT=와 KEY=로 HTTPS를 켤 수 있습니다.").arg(where));
  }
  if (hooks.inputs) board->model_.Update(hooks.inputs(), BoardModel::kAll);
  BoardSettings shown = settings;
  shown.port = board->server_->Port();
  const std::string address = BoardAddress(shown, tokenMade ? board->settings_.token : std::string());
  board->Log(tokenMade ? QString::fromUtf8("웹 상황판 주소 (새 토큰): %1").arg(QString::fromStdString(address))
                       : QString::fromUtf8("웹 상황판 시작: %1").arg(QString::fromStdString(address)));
  return board;
}

void WebBoard::Changed(int sections) {
  if (pending_ == 0) firstChangeMs_ = QDateTime::currentMSecsSinceEpoch();
  pending_ |= sections;
  if (server_ != nullptr) server_->StateChanged();
  // While nobody watches, the changes wait until someone asks: a viewer that connects or a
  // script reading the state gets them read then. A board nobody opens costs next to nothing.
  if (server_ != nullptr && server_->Viewers() == 0) return;
  if (!gather_.isActive()) gather_.start();
}

void WebBoard::Flush() {
  gather_.stop();
  if (pending_ == 0 || !hooks_.inputs) return;
  const int sections = pending_;
  pending_ = 0;
  const QByteArray message = model_.Update(hooks_.inputs(), sections, firstChangeMs_);
  if (!message.isEmpty() && server_ != nullptr) server_->Broadcast(message);
}

}  // namespace vantrik
