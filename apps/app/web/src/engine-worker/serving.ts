// The engine worker's work: fills, edits, Office files and translation away from the window's thread. The script
// fonts and the lock of protected PDFs come through the window, which calls the commands for it.
import { handlersAskingWindow } from './handlers';
import type { WindowPort } from './serve';
import { serveEngine } from './serve';

const modules = {
  pdf: () => import('../engine/pdf'),
  office: () => import('../engine/office'),
  translate: () => import('../engine/translate'),
};

serveEngine(self as unknown as WindowPort, (ask) => handlersAskingWindow(modules, ask));
