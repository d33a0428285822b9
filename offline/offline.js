(() => {
  "use strict";

  // The language is chosen once, at load; the texts never switch afterwards.
  const korean = String(navigator.language).toLowerCase().startsWith("ko");
  const text = korean
    ? {
        connecting: "Lumeno에 연결하고 있어요...",
        failed: "다시 연결하지 못했어요. Lumeno를 종료한 뒤 다시 열어 주세요.",
      }
    : {
        connecting: "Connecting to Lumeno...",
        failed: "Connection could not restart. Quit and reopen Lumeno to retry.",
      };

  if (korean) {
    document.documentElement.lang = "ko";
    document.title = "연결할 수 없어요 | Lumeno";
    document.getElementById("heading").textContent = "연결할 수 없어요";
    document.getElementById("connection").textContent =
      "Lumeno를 불러오지 못했어요. 연결 상태를 확인한 뒤 다시 시도해요.";
    document.getElementById("scope").textContent =
      "이 화면에서는 오프라인으로 작업할 수 없어요. 메시지 전송이나 결제는 예약되지 않아요.";
  }

  const retry = document.getElementById("retry");
  if (korean) {
    retry.textContent = "다시 연결하기";
  }
  const status = document.getElementById("status");

  retry.addEventListener("click", async () => {
    // Disabled before the call, so a second click cannot start a second call.
    retry.disabled = true;
    status.textContent = text.connecting;
    try {
      // On success the host has already sent the window to the service, so
      // the page stays as it is until it is replaced.
      await window.__ZUN__.invoke("desktop_retry", {});
    } catch {
      // Also reached when the bridge object is missing.
      status.textContent = text.failed;
      retry.disabled = false;
    }
  });
})();
