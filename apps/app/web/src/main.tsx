import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import type { AutomationEngine } from './automation-engine';
import { automationEngine } from './ui/lazy-engine';

declare global {
  interface Window {
    /** Loads the engine for scripted journeys in the real window; the page's own code never calls it. */
    veltraneEngine?: () => Promise<AutomationEngine>;
    /** Mounts single components for scripted journeys; the page's own code never calls it. */
    veltraneScreens?: () => Promise<typeof import('./ui/automation')>;
  }
}
if (__AUTOMATION_HOOKS__) {
  window.veltraneEngine = automationEngine;
  window.veltraneScreens = () => import('./ui/automation');
}

const container = document.getElementById('root');
if (container === null) {
  throw new Error('index.html has no element with id "root"');
}
createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
