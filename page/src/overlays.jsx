import appIcon from '../../icons/128x128@2x.png';

// A click inside a panel must not reach the backdrop, which closes the overlay.
const keepInside = (event) => event.stopPropagation();

export function helpOverlay(closeHelp) {
  return (
    <div className="help-overlay" onClick={closeHelp}>
      <div className="help-dialog" onClick={keepInside}>
        <h2>How to Use</h2>
        <ol>
          <li>Press the button to start.</li>
          <li>Clean your keyboard, trackpad, and screen.</li>
          <li>Hold down to stop.</li>
        </ol>
        <button className="cta-button" onClick={closeHelp}>
          <span className="label">Got It</span>
        </button>
      </div>
    </div>
  );
}

export function aboutOverlay(appVersion, closeAbout) {
  return (
    <div className="about-overlay" onClick={closeAbout}>
      <div className="about-dialog" onClick={keepInside}>
        <img className="about-icon" src={appIcon} alt="Sparvel" />
        <div className="about-title">Sparvel</div>
        <p className="about-version">{`Version ${appVersion}`}</p>
        <p className="about-copyright">© 2026 Sparvel</p>
      </div>
    </div>
  );
}

export function pillStack(pills) {
  return (
    <div className="diag-stack">
      {pills.map((pill) => (
        <div key={pill.id} className={`diag-pill ${pill.kind}`}>
          {pill.label}
        </div>
      ))}
    </div>
  );
}
