import { useCallback, useEffect, useRef, useState } from 'react';
import { getCurrentWindow, getVersion, invoke } from './toolkit';
import { attempt, ignore, subscribe } from './calls.js';
import { checklistItems, isLinux, isMac, isWindows } from './platform.js';
import { domKeyLabel, hookKeyLabel } from './keyLabels.js';
import { enterLockWindow, leaveLockWindow } from './lockWindow.js';
import { fnLockHelpUrl } from './supportSite.js';
import { aboutOverlay, helpOverlay, pillStack } from './overlays.jsx';
import { HOLD_START_DELAY_MS, HOLD_TO_EXIT_MS, MAX_PILLS, PILL_LIFETIME_MS } from './constants.js';

let lastPillId = 0;

// The help shows until it has been closed once; an empty stored value counts as never closed.
function helpNotSeen() {
  try {
    const seen = window.localStorage.getItem('help-seen');
    return seen === null || seen === '';
  } catch {
    return true;
  }
}

const preventDefault = (event) => event.preventDefault();

function fnLockTip(openFnLockHelp) {
  if (!isWindows && !isLinux) return null;
  const ending = isWindows ? '(Fn + Esc) for full F-row blocking.' : 'for full F-row blocking.';
  return (
    <p className="fn-lock-hint">
      Tip: enable{' '}
      <a className="hint-link" onClick={openFnLockHelp}>
        Fn Lock
      </a>{' '}
      {ending}
    </p>
  );
}

export default function App() {
  const [isLocked, setIsLocked] = useState(false);
  const [holdProgress, setHoldProgress] = useState(0);
  const [needsPermission, setNeedsPermission] = useState(false);
  const [showHelp, setShowHelp] = useState(helpNotSeen);
  const [showAbout, setShowAbout] = useState(false);
  const [appVersion, setAppVersion] = useState('');
  const [diagMode, setDiagMode] = useState(false);
  const [pills, setPills] = useState([]);

  const holdStart = useRef(null);
  const holdFrame = useRef(0);
  const holdDelayTimer = useRef(null);
  const pillTimers = useRef(new Set());

  const cancelHold = useCallback(() => {
    if (holdDelayTimer.current !== null) {
      clearTimeout(holdDelayTimer.current);
      holdDelayTimer.current = null;
    }
    holdStart.current = null;
    cancelAnimationFrame(holdFrame.current);
    setHoldProgress(0);
  }, []);

  const tickHold = useCallback(function tick() {
    if (holdStart.current === null) return;
    const progress = Math.min((Date.now() - holdStart.current) / HOLD_TO_EXIT_MS, 1);
    setHoldProgress(progress);
    if (progress < 1) {
      holdFrame.current = requestAnimationFrame(tick);
      return;
    }
    holdStart.current = null;
    attempt(() => leaveLockWindow(getCurrentWindow()))
      .then(() => invoke('unlock'))
      .then(() => {
        setIsLocked(false);
        setHoldProgress(0);
      }, ignore);
  }, []);

  const beginFill = useCallback(() => {
    holdStart.current = Date.now();
    holdFrame.current = requestAnimationFrame(tickHold);
  }, [tickHold]);

  // A second button pressed while a hold is pending or filling leaves that hold running; its
  // timer and frame stay the ones that cancelHold stops.
  const startHold = useCallback(() => {
    if (holdDelayTimer.current !== null || holdStart.current !== null) return;
    setHoldProgress(0);
    if (isMac) {
      beginFill();
      return;
    }
    holdDelayTimer.current = setTimeout(() => {
      holdDelayTimer.current = null;
      beginFill();
    }, HOLD_START_DELAY_MS);
  }, [beginFill]);

  const onAutoUnlock = useCallback(() => {
    cancelHold();
    const win = getCurrentWindow();
    attempt(() => leaveLockWindow(win))
      .catch(ignore)
      .then(() => {
        attempt(() => win.center()).catch(ignore);
        return invoke('unlock');
      })
      .catch(ignore)
      .then(() => setIsLocked(false));
  }, [cancelHold]);

  const addPill = useCallback((label, kind) => {
    lastPillId += 1;
    const id = lastPillId;
    setPills((current) => [...current.slice(-(MAX_PILLS - 1)), { id, label, kind }]);
    const timer = setTimeout(() => {
      pillTimers.current.delete(timer);
      setPills((current) => current.filter((pill) => pill.id !== id));
    }, PILL_LIFETIME_MS);
    pillTimers.current.add(timer);
  }, []);

  useEffect(() => {
    let mounted = true;
    const stops = [
      subscribe('show-help', () => setShowHelp(true)),
      subscribe('show-about', () => setShowAbout(true)),
    ];
    attempt(getVersion).then((version) => mounted && setAppVersion(version), ignore);
    stops.push(subscribe('auto-unlock', onAutoUnlock));
    attempt(() => invoke('is_diag_mode')).then((diag) => mounted && setDiagMode(diag === true), ignore);
    const timers = pillTimers.current;
    return () => {
      mounted = false;
      stops.forEach((stop) => stop());
      clearTimeout(holdDelayTimer.current);
      holdDelayTimer.current = null;
      holdStart.current = null;
      cancelAnimationFrame(holdFrame.current);
      timers.forEach((timer) => clearTimeout(timer));
      timers.clear();
    };
  }, [onAutoUnlock]);

  // A press made while a lock was being left must not go on filling once the page is idle.
  useEffect(() => {
    if (!isLocked) cancelHold();
  }, [isLocked, cancelHold]);

  useEffect(() => {
    if (!diagMode) return undefined;
    return subscribe('hook-key', ({ payload }) => {
      if (payload && payload.down === true) addPill(hookKeyLabel(payload.vk), 'hook');
    });
  }, [diagMode, addPill]);

  useEffect(() => {
    if (!isLocked || !diagMode) return undefined;
    const onKeyDown = (event) => addPill(domKeyLabel(event), 'key');
    const onBlur = () => addPill('focus lost', 'focus');
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('blur', onBlur);
    };
  }, [isLocked, diagMode, addPill]);

  useEffect(() => {
    if (!needsPermission) return undefined;
    const retryLockOnFocus = () => {
      attempt(() => invoke('lock')).then((answer) => {
        if (answer !== 'ok') return;
        setNeedsPermission(false);
        setIsLocked(true);
        requestAnimationFrame(() => {
          attempt(() => enterLockWindow(getCurrentWindow())).catch(ignore);
        });
      }, ignore);
    };
    window.addEventListener('focus', retryLockOnFocus);
    return () => window.removeEventListener('focus', retryLockOnFocus);
  }, [needsPermission]);

  const enterLock = async () => {
    try {
      const win = getCurrentWindow();
      if (isLinux) await enterLockWindow(win);
      // A refused lock leaves the page idle, so the window must not stay set for a lock either.
      const answer = await invoke('lock').catch(async (refusal) => {
        if (isLinux) await leaveLockWindow(win);
        throw refusal;
      });
      if (answer === 'ok') {
        setIsLocked(true);
        if (!isLinux) {
          requestAnimationFrame(() => {
            attempt(() => enterLockWindow(win)).catch(ignore);
          });
        }
        return;
      }
      if (isLinux) await leaveLockWindow(win);
      setNeedsPermission(true);
    } catch {
      // A refused step ends the attempt silently; the page shows no error text.
    }
  };

  const openSettings = () => {
    attempt(() => invoke('open_accessibility_settings')).catch(ignore);
  };

  const openFnLockHelp = () => {
    attempt(() => invoke('open_url', { url: fnLockHelpUrl() })).catch(ignore);
  };

  const closeHelp = () => {
    setShowHelp(false);
    try {
      window.localStorage.setItem('help-seen', '1');
    } catch {
      // Without storage the help simply shows again on the next start.
    }
  };

  const closeAbout = () => setShowAbout(false);

  let main;
  if (needsPermission) {
    main = (
      <>
        <p className="permission-msg">Accessibility permission is required.</p>
        <button className="cta-button" onClick={openSettings}>
          <span className="label">Open Settings</span>
        </button>
      </>
    );
  } else if (isLocked) {
    main = (
      <div className="exit-hint">
        <span className="fill" style={{ width: `${holdProgress * 100}%` }} />
        <span className="label">Long Press To Exit</span>
      </div>
    );
  } else {
    main = (
      <>
        <div className="start-panel">
          <button className="cta-button" onClick={enterLock}>
            <span className="label">Enter Sparvel</span>
          </button>
        </div>
        {fnLockTip(openFnLockHelp)}
      </>
    );
  }

  const lockedHandlers = isLocked
    ? {
        onMouseDown: startHold,
        onMouseUp: cancelHold,
        onMouseLeave: cancelHold,
        onContextMenu: preventDefault,
      }
    : {};

  return (
    <div className={isLocked ? 'container locked' : 'container'} {...lockedHandlers}>
      <h1 className="title">Sparvel</h1>
      {isLocked && (
        <ul className="checklist">
          {checklistItems().map((label) => (
            <li key={label} className="checklist-item active">
              <span className="icon">
                <span className="icon-dot" />
              </span>
              <span>{label}</span>
            </li>
          ))}
        </ul>
      )}
      {pills.length > 0 && pillStack(pills)}
      {showHelp && helpOverlay(closeHelp)}
      {showAbout && aboutOverlay(appVersion, closeAbout)}
      {main}
    </div>
  );
}
