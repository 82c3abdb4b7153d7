import { createApp } from 'vue'
import '../shared/tokens.css'
import '../shared/windowPage.css'
import './overlay.css'
import Overlay from './Overlay.vue'
import { installErrorReporter } from '../shared/errorReporter'

const app = createApp(Overlay)
installErrorReporter(app, 'overlay')
app.mount('#app')
