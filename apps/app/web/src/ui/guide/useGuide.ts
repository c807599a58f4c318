import { useCallback, useEffect, useRef, useState } from 'react';
import { bytesOf, type Call } from '../commands';
import type { Tab } from '../shell/state';
import { GUIDE_LOADING, GUIDE_OFFLINE } from './GuideSection';

export function useGuide(call: Call, tab: Tab, locked: boolean) {
  const [videoUrl, setVideoUrl] = useState<string | null>(null);
  const [status, setStatus] = useState('');
  const hasVideo = useRef(false);

  const loadGuideVideo = useCallback(async () => {
    setStatus(GUIDE_LOADING);
    try {
      const bytes = bytesOf(await call('guide_video'));
      // kept for the rest of the run
      setVideoUrl(URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'video/mp4' })));
      hasVideo.current = true;
      setStatus('');
    } catch {
      setStatus(GUIDE_OFFLINE);
    }
  }, [call]);

  // On opening the Guide tab, and on unlocking while it is open, as long as there is no video yet.
  useEffect(() => {
    if (tab === 'docs' && !locked && !hasVideo.current) void loadGuideVideo();
  }, [tab, locked, loadGuideVideo]);

  return { videoUrl, status, loadGuideVideo };
}
