import { isLinux } from './platform.js';

const DEFAULT_SUPPORT_SITE = 'https://sparvel.app';

// The site's address is a build setting; a trailing "/" on it would double the path's slash.
export function supportSite() {
  const site = import.meta.env.VITE_SUPPORT_SITE || DEFAULT_SUPPORT_SITE;
  return site.replace(/\/+$/, '');
}

export const fnLockHelpUrl = () =>
  `${supportSite()}/support#${isLinux ? 'fn-lock-linux' : 'fn-lock-win'}`;
