// The control's life: construction with the log set-up and its CCTILogic, destruction, its
// window as the host shows and pumps it, drawing, the about box and the verbs.
#include "ctrl_class.h"

#include "ctrl_ids.h"
#include "ctrl_log_setup.h"

namespace telvoq {

CKavlonClientCtrl::CKavlonClientCtrl()
    : m_window([this](std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam) {
        // A handler of an event fired in here may destroy the control: nothing after this call.
        m_pCTILogic->WindowProc(uMsg, wParam, lParam);
      }) {
  SetUpControlLog();
  m_pCTILogic = std::make_unique<CCTILogic>(this);
  m_pCTILogic->SetSoundPlayer(&m_sound);
}

CKavlonClientCtrl::~CKavlonClientCtrl() {
  // A ring that loops until answered would otherwise outlive the only control that can stop it.
  const bool bLooping = m_pCTILogic->IsSoundLooping();
  m_pCTILogic.reset();
  if (bLooping) m_sound.StopSound();
  // m_window goes next, dropping every message and timer still queued.
}

component::HRESULT CKavlonClientCtrl::Draw(component::DrawContext* context, const component::Rect& bounds) {
  if (context == nullptr) return component::E_POINTER;
  context->FillRect(bounds, component::kColorWhite);
  // At (10, 10) of the context, wherever the host put the bounds, as the control always drew.
  context->DrawText(10, 10, kCtrlCaption);
  return component::S_OK;
}

void CKavlonClientCtrl::AboutBox() {
  if (site() != nullptr) site()->ShowModalDialog(kAboutTitle, kAboutText);
}

component::HRESULT CKavlonClientCtrl::Activate(int width, int height) {
  m_window.Show(width, height);
  return component::S_OK;
}

component::HRESULT CKavlonClientCtrl::GetVerbs(std::vector<component::Verb>* verbs) {
  if (verbs == nullptr) return component::E_POINTER;
  *verbs = {{component::kVerbPrimary, kVerbEditName}, {component::kVerbProperties, kVerbPropertiesName}};
  return component::S_OK;
}

component::HRESULT CKavlonClientCtrl::DoVerb(int id, const component::Rect& position) {
  switch (id) {
    case component::kVerbPrimary:
      return Activate(position.width(), position.height());
    case component::kVerbProperties:
      // The property frame holds the one page, which binds no property.
      if (site() == nullptr) return component::E_UNEXPECTED;
      return site()->ShowModalDialog(kPageCaption, kPageText);
    default:
      return component::OLEOBJ_E_INVALIDVERB;
  }
}

int CKavlonClientCtrl::WindowFd() { return m_window.Fd(); }

int CKavlonClientCtrl::PumpMessages() {
  // The window keeps its own state alive while it delivers, so the control may go inside.
  return m_window.Pump();
}

bool CKavlonClientCtrl::PostToWindow(std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam) {
  return m_window.Post(uMsg, wParam, lParam);
}

bool CKavlonClientCtrl::SetWindowTimer(std::uint32_t uId, std::uint32_t uIntervalMs) {
  return m_window.SetTimer(uId, uIntervalMs);
}

bool CKavlonClientCtrl::KillWindowTimer(std::uint32_t uId) { return m_window.KillTimer(uId); }

bool CKavlonClientCtrl::WatchSocket(int nFd, std::uint32_t uMsg) { return m_window.WatchSocket(nFd, uMsg); }

bool CKavlonClientCtrl::UnwatchSocket(int nFd) { return m_window.UnwatchSocket(nFd); }

component::Object* NewKavlonClientCtrl() { return new CKavlonClientCtrl; }

}  // namespace telvoq
