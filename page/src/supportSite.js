import { isLinux } from './platform.js';

// The build gives the site's address, "https://" and its host setting; the path and the
// fragments are the page's own.
export const fnLockHelpUrl = () =>
  `${import.meta.env.VITE_SUPPORT_SITE}/support#${isLinux ? 'fn-lock-linux' : 'fn-lock-win'}`;
