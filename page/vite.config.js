import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    // Every page file is served from the embedded table, so the icon stays a file of its own.
    assetsInlineLimit: 0,
  },
  server: {
    // The development-server address of the manifest, which a development build loads; another
    // port would leave that build with nothing to show.
    port: 1420,
    strictPort: true,
    // The about overlay's icon lives in the repository's icons/ folder, beside page/.
    fs: { allow: ['..'] },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.{js,jsx}'],
    restoreMocks: true,
  },
});
