(function (handoffUrl) {
  "use strict";

  // The program puts the service origin here as a JSON string.
  const serviceOrigin = "@ZUN_SERVICE_ORIGIN@";
  const actionClass = "zun-desktop-handoff-action";

  // A page shows one panel: a later run takes over from an earlier one.
  const earlier = window.__zunDesktopHandoff;
  if (earlier && typeof earlier === "object") {
    clearTimeout(earlier.timer);
    earlier.panel?.remove();
    earlier.style?.remove();
  }

  const panel = document.createElement("section");
  panel.setAttribute("role", "status");
  panel.setAttribute("aria-live", "polite");
  panel.setAttribute("aria-label", "Desktop sign-in");
  panel.setAttribute(
    "style",
    "position:fixed;inset:auto 24px 24px auto;z-index:10000;max-width:calc(100vw - 48px);width:400px;padding:24px;border:1px solid #e2e8f0;border-radius:16px;background:#fff;color:#0f172a;font-family:var(--font-geist-sans,Geist),Arial,sans-serif;font-size:16px;line-height:1.6;box-sizing:border-box",
  );

  const style = document.createElement("style");
  style.textContent = [
    `.${actionClass}{display:inline-flex;align-items:center;justify-content:center;min-height:48px;padding:12px 16px;border-radius:12px;color:#0f172a;font-size:14px;font-weight:600;text-underline-offset:4px;transition:background .15s ease-out,transform .15s ease-out}`,
    `.${actionClass}[data-primary="true"]{background:#0f172a;color:#fff;text-decoration:none}`,
    `.${actionClass}:hover{background:#f1f5f9}`,
    `.${actionClass}[data-primary="true"]:hover{background:#334155}`,
    `.${actionClass}:focus-visible{outline:2px solid #0f172a;outline-offset:4px}`,
    `.${actionClass}:active{transform:scale(.97)}`,
    `@media (max-width:480px){.${actionClass}{width:100%}}`,
    `@media (prefers-reduced-motion:reduce){.${actionClass}{transition:none}.${actionClass}:active{transform:none}}`,
  ].join("\n");
  document.head.appendChild(style);

  const heading = document.createElement("h2");
  heading.setAttribute("style", "font-size:20px;font-weight:600;line-height:1.4;margin:0 0 16px");
  heading.textContent = "Signing in\u2026";

  const message = document.createElement("p");
  message.setAttribute("style", "margin:0;color:#475569");
  message.textContent = "Finish signing in with your browser.";

  panel.append(heading, message);
  document.body.appendChild(panel);

  // Both links lead to sign-in URLs, so a click comes back through the
  // navigation guard and starts a fresh hand-off.
  const links = [
    ["Sign in on the web", serviceOrigin + "/login?desktopWeb=1", "true"],
    ["Retry sign-in", handoffUrl, "false"],
  ];

  const timer = setTimeout(() => {
    heading.textContent = "Desktop sign-in did not finish";
    message.textContent = "Use Lumeno in your browser, or retry desktop sign-in.";
    const actions = document.createElement("div");
    actions.setAttribute("style", "display:flex;flex-wrap:wrap;gap:16px;margin-top:24px");
    for (const [label, target, primary] of links) {
      const link = document.createElement("a");
      link.textContent = label;
      // The attribute keeps the URL text as given; the href property would
      // give back the parsed form.
      link.setAttribute("href", target);
      link.className = actionClass;
      link.setAttribute("data-primary", primary);
      actions.appendChild(link);
    }
    panel.appendChild(actions);
  }, 75000);

  window.__zunDesktopHandoff = { panel, timer, style };
})
(