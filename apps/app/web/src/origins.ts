// Where the frame answers: commands on the ipc scheme, model files on the vtnmodel scheme.
// Frames that cannot register custom schemes use `http://${scheme}.localhost` instead; change it here only.
const schemeOrigin = (scheme: string): string => `${scheme}://localhost`;

export const IPC_ORIGIN: string = schemeOrigin('ipc');
export const MODEL_ORIGIN: string = schemeOrigin('vtnmodel');
